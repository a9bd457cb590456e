import cyrb53 from "cyrb53";
import { describe, expect, it } from "vitest";
import {
  composeFile,
  composeHeader,
  contentHash,
  createdFileContent,
  cyrb53Hex,
  hasHeader,
  normaliseLinkPath,
  pushIfFileUnchanged,
  stripHeader,
  syncState,
} from "./pageFileSync";

describe("content hash", () => {
  it("gives the documented values", () => {
    expect(cyrb53Hex("abc")).toBe("7a91f9f91ac18c8d");
    expect(cyrb53Hex("")).toBe("488bdcb81aee8d83");
  });

  it.each(["abc", "", "Datenschutzerklärung 🛡️", "# Privacy\n\n".repeat(50)])(
    "agrees with the npm cyrb53 for %j",
    (text) => {
      const ours = cyrb53Hex(text);
      const h2 = parseInt(ours.slice(0, 8), 16);
      const h1 = parseInt(ours.slice(8), 16);
      expect(4294967296 * (h2 & 0x1fffff) + h1).toBe(cyrb53(text));
    },
  );

  it("ignores CRLF line ends and trailing blank lines", () => {
    expect(contentHash("# A\r\n\r\ntext\r\n\r\n")).toBe(
      contentHash("# A\n\ntext"),
    );
  });
});

describe("header", () => {
  const header = composeHeader("Privacy Policy", "Planner", [
    "Company name",
    "Contact email",
  ]);

  it("round-trips: composing then stripping gives the document back", () => {
    const file = composeFile(header, "# Privacy\n\nText.\n");
    expect(
      file.startsWith("<!-- Talvoy page file: Privacy Policy for Planner.\n\n"),
    ).toBe(true);
    expect(file).toContain(
      "Blanks this project already answers: [Company name], [Contact email]\n-->\n# Privacy",
    );
    expect(hasHeader(file)).toBe(true);
    expect(stripHeader(file)).toBe("# Privacy\n\nText.\n");
    expect(composeFile(header, file)).toBe(file);
    expect(composeHeader("Support", "X", [])).toMatch(
      /answers: none yet\n-->$/,
    );
  });

  it("leaves other comments and plain text alone", () => {
    expect(hasHeader("<!-- a note -->\n# Doc")).toBe(false);
    expect(stripHeader("# Doc")).toBe("# Doc");
    expect(stripHeader("  <!--Talvoy x -->  \r\nbody")).toBe("body");
  });
});

describe("sync state", () => {
  const h = contentHash;
  it.each<[string, Parameters<typeof syncState>[0], string]>([
    [
      "no path",
      { filePath: undefined, fileSide: "a", page: "b", syncedHash: undefined },
      "unlinked",
    ],
    [
      "no file",
      { filePath: "docs/p.md", fileSide: null, page: "b", syncedHash: h("b") },
      "missing",
    ],
    [
      "equal up to line ends",
      {
        filePath: "p",
        fileSide: "a\r\n\r\n",
        page: "a",
        syncedHash: undefined,
      },
      "synced",
    ],
    [
      "never synced and different",
      { filePath: "p", fileSide: "a", page: "b", syncedHash: undefined },
      "conflict",
    ],
    [
      "both changed",
      { filePath: "p", fileSide: "a", page: "b", syncedHash: h("c") },
      "conflict",
    ],
    [
      "file changed",
      { filePath: "p", fileSide: "a", page: "b", syncedHash: h("b") },
      "file-ahead",
    ],
    [
      "page changed",
      { filePath: "p", fileSide: "a", page: "b", syncedHash: h("a") },
      "page-ahead",
    ],
  ])("%s", (_, input, state) => {
    expect(syncState(input)).toBe(state);
  });
});

describe("linking and creating", () => {
  it.each([
    [".\\docs\\terms.md", "docs/terms.md"],
    ["  /docs/privacy.md ", "docs/privacy.md"],
    ["./a.md", "a.md"],
  ])("stores %j as %j", (input, stored) => {
    expect(normaliseLinkPath(input)).toBe(stored);
  });

  it("creates an empty page's file with its title", () => {
    expect(createdFileContent("  ", "Privacy Policy")).toBe(
      "# Privacy Policy\n",
    );
    expect(createdFileContent("# Mine", "Privacy Policy")).toBe("# Mine");
  });
});

describe("automatic push", () => {
  function disk(initial: string | null) {
    const state = { text: initial, writes: 0 };
    return {
      state,
      access: {
        read: () => Promise.resolve(state.text),
        write: (text: string) => {
          state.text = text;
          state.writes += 1;
          return Promise.resolve();
        },
      },
    };
  }

  it("writes when the file still holds what was read", async () => {
    const { state, access } = disk("<!-- Talvoy page file -->\nold\r\n");
    expect(await pushIfFileUnchanged(access, "old", "new")).toEqual({
      written: true,
    });
    expect(state.text).toBe("new");
  });

  it("never overwrites an edit made since the last read", async () => {
    const { state, access } = disk("edited by an agent");
    expect(await pushIfFileUnchanged(access, "old", "new")).toEqual({
      written: false,
      fileSide: "edited by an agent",
    });
    expect(state.writes).toBe(0);
    const created = disk("appeared meanwhile");
    expect(await pushIfFileUnchanged(created.access, null, "new")).toEqual({
      written: false,
      fileSide: "appeared meanwhile",
    });
  });
});
