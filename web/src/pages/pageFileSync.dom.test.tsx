import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { FakeBackend } from "../backend/fakeBackend";
import { installFakeBridge } from "../testing/fakeBridge";
import {
  callsOf,
  givePageAddress,
  mountPages,
  openProject,
  pagesBackend,
} from "./pagesTestKit";
import {
  composeFile,
  composeHeader,
  contentHash,
  hasHeader,
  stripHeader,
} from "./pageFileSync";

let backend: FakeBackend;
let files: Map<string, string>;
let bridge: ReturnType<typeof installFakeBridge>;
const reads = () =>
  bridge.invoke.mock.calls.filter((c) => c[0] === "read_project_file").length;
const calls = (name: string) => callsOf(backend, name);
const KEEP_WHICH =
  "The page and the project file both changed. Keep which one?";
const usePage = () =>
  within(screen.getByText(KEEP_WHICH).parentElement!).getByRole("button", {
    name: "Use page for privacy.md",
  });
const ROOT = "/home/me/planner";
const header = (known: string[] = []) =>
  composeHeader("Privacy Policy", "Planner", known);

beforeEach(async () => {
  files = new Map();
  bridge = installFakeBridge({
    read_project_file: (p) => {
      const { path } = p as { root: string; path: string };
      const content = files.get(path);
      return { exists: content !== undefined, content: content ?? null };
    },
    write_project_file: (p) => {
      const { root, path, content } = p as {
        root: string;
        path: string;
        content: string;
      };
      if (root !== ROOT) throw new Error("wrong root");
      files.set(path, content);
      return null;
    },
  });
  backend = pagesBackend();
  await givePageAddress(backend);
  openProject({ folderPath: ROOT });
  localStorage.setItem("talvoy:pages-view:p1", "privacy");
});

afterEach(() => delete window.__TALVOY_BRIDGE__);

async function savePage(markdown: string, extra: Record<string, unknown> = {}) {
  await backend.mutation("pages:save", {
    projectId: "p1",
    kind: "privacy",
    expectedRevision: 0,
    title: "Privacy Policy",
    markdown,
    ...extra,
  });
}

/** Links the page to docs/privacy.md, which holds `content`. */
async function linkFile(content: string) {
  await backend.mutation("pages:setFilePath", {
    projectId: "p1",
    kind: "privacy",
    filePath: "docs/privacy.md",
  });
  files.set("docs/privacy.md", content);
}

async function open() {
  mountPages(backend);
  return (await screen.findByLabelText("Markdown")) as HTMLTextAreaElement;
}

describe("a document kept as a file in the app's folder", () => {
  it("creates the file with the header and the text, exactly", async () => {
    await savePage("# Privacy\n\nWe keep nothing.");
    await open();
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(
      within(screen.getByRole("menu")).getByRole("menuitem", {
        name: /Create file in folder/,
      }),
    );
    await waitFor(() =>
      expect(files.get("docs/privacy.md")).toBe(
        composeFile(header(), "# Privacy\n\nWe keep nothing."),
      ),
    );
    expect(calls("pages:setFilePath")).toEqual([
      { projectId: "p1", kind: "privacy", filePath: "docs/privacy.md" },
    ]);
    expect(calls("pages:markSynced")).toEqual([
      {
        projectId: "p1",
        kind: "privacy",
        hash: contentHash("# Privacy\n\nWe keep nothing."),
      },
    ]);
    expect(await screen.findByTitle("docs/privacy.md: In sync")).toBeTruthy();
  });

  it("creates the file with one write, so an edit made right after it is never overwritten", async () => {
    await savePage("# Privacy\n\nWe keep nothing.");
    await open();
    // The create's write is held: the read its new link starts ends first.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const writes: string[] = [];
    bridge.answers.write_project_file = async (p) => {
      const { path, content } = p as { path: string; content: string };
      writes.push(content);
      if (writes.length === 1) await held;
      files.set(path, content);
      return null;
    };
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(
      within(screen.getByRole("menu")).getByRole("menuitem", {
        name: /Create file in folder/,
      }),
    );
    await waitFor(() => expect(writes).toHaveLength(1));
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(writes).toHaveLength(1);
    await act(async () => {
      release();
      await held;
    });
    await screen.findByTitle("docs/privacy.md: In sync");
    const edited = composeFile(header(), "# Privacy\n\nEdited by an agent.");
    files.set("docs/privacy.md", edited);
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(writes).toHaveLength(1);
    expect(files.get("docs/privacy.md")).toBe(edited);
  });

  it("pulls a file edited elsewhere when the window gains focus, carrying the file's hash", async () => {
    const text = "# Privacy\n\nv1";
    await savePage(text, { syncedHash: contentHash(text) });
    await linkFile(composeFile(header(), text));
    const markdown = await open();
    await screen.findByTitle("docs/privacy.md: In sync");
    files.set(
      "docs/privacy.md",
      composeFile(header(), "# Privacy\r\n\r\nv2 by an agent\r\n"),
    );
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(markdown.value).toContain("v2 by an agent"));
    await waitFor(
      () =>
        expect(calls("pages:save").at(-1)).toMatchObject({
          syncedHash: contentHash("# Privacy\n\nv2 by an agent"),
        }),
    );
    expect(files.get("docs/privacy.md")).toContain("v2 by an agent");
  });

  it("asks when both sides changed and never overwrites a file edited since it was read", async () => {
    await savePage("# Page text");
    await linkFile("# File text\n");
    await open();
    // Never synced and different: no automatic overwrite either way.
    await screen.findByText(KEEP_WHICH);
    await waitFor(() =>
      expect(hasHeader(files.get("docs/privacy.md")!)).toBe(true),
    );
    expect(stripHeader(files.get("docs/privacy.md")!)).toBe("# File text\n");
    // Someone edits the file after it was read: "Use page" reads it again and writes nothing.
    files.set("docs/privacy.md", "# Newer file text\n");
    const readsBefore = reads();
    fireEvent.click(usePage());
    await waitFor(() => expect(reads()).toBeGreaterThan(readsBefore));
    await screen.findByText(KEEP_WHICH);
    expect(files.get("docs/privacy.md")).toBe("# Newer file text\n");
    expect(calls("pages:markSynced")).toHaveLength(0);
    fireEvent.click(usePage());
    await waitFor(() =>
      expect(files.get("docs/privacy.md")).toBe(
        composeFile(header(), "# Page text"),
      ),
    );
    expect(calls("pages:markSynced")).toHaveLength(1);
  });

  it("puts the header on a linked file that has none", async () => {
    await savePage("# Same");
    await linkFile("# Same\n");
    await open();
    await waitFor(() =>
      expect(hasHeader(files.get("docs/privacy.md") ?? "")).toBe(true),
    );
    expect(files.get("docs/privacy.md")).toBe(
      composeFile(header(), "# Same\n"),
    );
  });
});
