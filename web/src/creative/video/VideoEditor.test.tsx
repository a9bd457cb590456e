import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import { draftKey } from "./editorDocument";
import { createVideoStore } from "../../backend/fakeVideos";
import { film, scene } from "./testFixtures";
import { languageName } from "./fields";
import { VideoEditor } from "./VideoEditor";
import type { AppleFormat } from "./videoSettings";
import { APPLE_FORMATS_FAILED } from "./VideoSettingsDialog";

const project = {
  id: "p1",
  primaryLanguage: "en-US",
  languages: ["en-US", "de-DE"],
};

function show(
  videoStore: "play" | "apple" = "play",
  seed: (store: ReturnType<typeof createVideoStore>) => void = () => {},
  loadAppleFormats: () => Promise<AppleFormat[]> = () => Promise.reject(new Error("offline")),
) {
  const store = createVideoStore();
  seed(store);
  const backend = createFakeBackend(store.handlers);
  render(
    <BackendContext.Provider value={backend}>
      <VideoEditor
        store={videoStore}
        {...(videoStore === "apple" ? { purpose: "preview" as const } : {})}
        project={project}
        loadAppleFormats={loadAppleFormats}
      />
    </BackendContext.Provider>,
  );
  return { store, backend };
}

let toolbarWidth = 1200;
beforeEach(() => {
  localStorage.clear();
  toolbarWidth = 1200;
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(() => new DOMRect(0, 0, toolbarWidth, 40));
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function fromMore(label: string) {
  await userEvent.click(screen.getByRole("button", { name: "More" }));
  await userEvent.click(screen.getByRole("menuitem", { name: label }));
}

/** What the tile of scene `n` shows, from its "Scene <n>" on. */
const tileText = (n: number) => screen.getByRole("button", { name: new RegExp(`^Scene ${n}: `) }).closest("li")?.textContent;

describe("VideoEditor", () => {
  it("shows the empty state of a new Google Play video with Save disabled", () => {
    show();
    expect(screen.getByText("Make your first video")).toBeTruthy();
    expect(screen.getByText("Google Play · Promo video · 1920 × 1080")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Save" }).hasAttribute("disabled")).toBe(true);
  });

  it("reopens the video the user was on after a restart, and says an export did not finish", async () => {
    const seed = (store: ReturnType<typeof createVideoStore>) => {
      for (const name of ["Video 1", "Video 2"]) {
        const id = name === "Video 1" ? "video-1" : "video-2";
        store.videos.set(id, { _id: id, projectId: "p1", name, revision: 1, document: film([scene("a", { kind: "card", assetId: "" })]) });
      }
    };
    show("play", seed);
    await waitFor(() => expect(screen.getByText("Video 2", { selector: "strong" })).toBeTruthy());
    await userEvent.click(screen.getByRole("combobox", { name: "Videos" }));
    await userEvent.click(within(screen.getByRole("listbox", { name: "Videos" })).getByRole("option", { name: "Video 1" }));
    await waitFor(() => expect(screen.getByText("Video 1", { selector: "strong" })).toBeTruthy());
    // The window closes during an export: the editor had written that it started.
    localStorage.setItem(`talvoy:video-export:${draftKey("p1", "play")}`, JSON.stringify({ name: "Video 1", startedAt: 1 }));
    cleanup();

    show("play", seed);
    await waitFor(() => expect(screen.getByText("Video 1", { selector: "strong" })).toBeTruthy());
    expect(screen.queryByText("Make your first video")).toBeNull();
    expect(screen.getByText("The export of “Video 1” did not finish. No file was saved.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Export again" }));
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("moves Save into the More menu on a narrow toolbar", async () => {
    toolbarWidth = 900;
    localStorage.setItem(
      draftKey("p1", "play"),
      JSON.stringify({
        film: film([scene("a", { kind: "card", assetId: "" })]),
        name: "Mine",
        selected: null,
      }),
    );
    const { store } = show();
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    await fromMore("Save");
    await waitFor(() => expect(store.videos.size).toBe(1));
  });

  it("saves a draft as Video 1, lists it, and offers Load latest and Save a copy after a conflict", async () => {
    localStorage.setItem(
      draftKey("p1", "play"),
      JSON.stringify({
        film: film([scene("a", { kind: "card", assetId: "" })]),
        name: "New video",
        selected: null,
      }),
    );
    const { store, backend } = show();
    expect(tileText(1)).toMatch(/^Scene 1 · 5s/);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Saved" })).toBeTruthy());
    expect(screen.getByText("Video 1", { selector: "strong" })).toBeTruthy();
    expect(screen.getByLabelText("Videos").textContent).toContain("Video 1");
    expect(localStorage.getItem(draftKey("p1", "play"))).toBeNull();

    // Another device saves while this one has an unsaved edit: the remote copy is not taken,
    // and the local save then conflicts.
    await userEvent.clear(screen.getByLabelText("Length"));
    await userEvent.type(screen.getByLabelText("Length"), "3{Enter}");
    const saved = store.videos.get("video-1")!;
    store.videos.set("video-1", { ...saved, name: "Elsewhere", revision: 7 });
    backend.refresh();
    await waitFor(() => expect(backend.calls.filter((c) => c.name === "creatives:current").length).toBeGreaterThan(0));
    expect(tileText(1)).toMatch(/^Scene 1 · 3s/);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Load latest" })).toBeTruthy());
    await userEvent.click(screen.getByRole("button", { name: "Save a copy" }));
    await waitFor(() => expect(store.videos.size).toBe(2));
  });

  it("adds title cards to a promo video, and never to an App Store preview", async () => {
    show();
    await fromMore("Add title card");
    expect(tileText(1)).toMatch(/^Scene 1 · 3s/);
    await userEvent.keyboard("{Control>}z{/Control}");
    expect(screen.getByText("Make your first video")).toBeTruthy();
    cleanup();
    show("apple");
    await userEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.getByRole("menuitem", { name: "Add title card" }).hasAttribute("disabled")).toBe(true);
  });

  it("refuses to save while the music file is unavailable", async () => {
    const music = { assetId: "tune", volume: 1, fadeIn: 0, fadeOut: 0 };
    localStorage.setItem(
      draftKey("p1", "play"),
      JSON.stringify({
        film: film([scene("a")], { music }),
        name: "Mine",
        selected: null,
      }),
    );
    show().store.media.set("m-a", {
      _id: "m-a",
      kind: "image",
      url: "https://media.test/a",
      fileName: "a.png",
      mimeType: "image/png",
    });
    expect(await screen.findByText("The music file is unavailable. Replace it or choose No music in Video settings.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Save" }).hasAttribute("disabled")).toBe(true);
    await userEvent.click(screen.getByRole("button", { name: "Replace source" }));
    expect(screen.getByRole("dialog", { name: "Video settings" })).toBeTruthy();
  });

  it("opens a video saved elsewhere while it holds nothing", async () => {
    const card = film([scene("a", { kind: "card", assetId: "" })]);
    const { store, backend } = show("play");
    await waitFor(() => expect(backend.calls.some((c) => c.name === "creatives:summaries")).toBe(true));
    expect(screen.getByText("New video", { selector: "strong" })).toBeTruthy();
    store.videos.set("video-9", {
      _id: "video-9",
      projectId: "p1",
      name: "From phone",
      revision: 1,
      document: card,
    });
    backend.refresh();
    expect(await screen.findByText("From phone", { selector: "strong" })).toBeTruthy();
  });

  it("adds scenes from project media and from a design through the picker", async () => {
    const { backend } = show("play", (seeded) => {
      seeded.media.set("shot", {
        _id: "shot",
        kind: "screenshot",
        url: "https://media.test/shot",
        fileName: "home.png",
        mimeType: "image/png",
      });
      seeded.media.set("song", {
        _id: "song",
        kind: "audio",
        url: "https://media.test/song",
        fileName: "song.mp3",
        mimeType: "audio/mpeg",
      });
    });
    const artboards = Array.from({ length: 8 }, (_, i) => ({
      document: { id: `ab${i}`, motion: { duration: 5 } },
    }));
    backend.handle({
      queries: {
        "designs:listDesignedTargets": () => [{ designId: "d1", target: "android-phone" }],
        "designs:getBase": () => ({ artboards }),
      },
    });
    await userEvent.click((await screen.findAllByRole("button", { name: /^Add scene/ }))[0]!);
    await userEvent.type(screen.getByPlaceholderText("Find a file"), "HOME");
    await waitFor(() => expect(backend.calls.some((c) => c.name === "creatives:browseMedia" && c.args.search === "HOME")).toBe(true));
    await userEvent.click(await screen.findByRole("button", { name: "home.png" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await screen.findByLabelText("Scene 1: home.png")).toBeTruthy();

    await userEvent.click(screen.getAllByRole("button", { name: /^Add scene/ })[0]!);
    await waitFor(() => expect(backend.calls.filter((c) => c.name === "designs:listDesignedTargets").length).toBeGreaterThan(1));
    await userEvent.click(screen.getByRole("combobox", { name: "Use an existing design" }));
    await userEvent.click(await screen.findByRole("option", { name: /android|Android/ }));
    // Five seconds are used: five of the eight artboards fit the remaining 25 seconds.
    await waitFor(() => expect(screen.getByText(/^Scenes 6/)).toBeTruthy());
    expect(screen.getByLabelText("Scene 6: Design")).toBeTruthy();
  });

  it("edits a secondary language's text over the primary one, with the App Store preview's restricted appearance", async () => {
    const shot = scene("a", { text: { "en-US": "Hello" } });
    localStorage.setItem(
      draftKey("p1", "apple", "preview"),
      JSON.stringify({
        film: { ...film([shot]), store: "apple", width: 886, height: 1920 },
        name: "Mine",
        selected: null,
      }),
    );
    show("apple");
    await userEvent.click(screen.getByRole("combobox", { name: "Language" }));
    await userEvent.click(screen.getByRole("option", { name: languageName("de-DE") }));
    const text = screen.getByLabelText(languageName("de-DE"), {
      selector: "textarea",
    });
    expect((text as HTMLTextAreaElement).value).toBe("Hello");
    expect(screen.getByText(`Using ${languageName("en-US")} text. Edit here to create this language's version.`)).toBeTruthy();
    await userEvent.clear(text);
    await userEvent.type(text, "Hallo");
    expect(screen.queryByText(/Edit here to create this language's version/)).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "Appearance" }));
    await userEvent.click(screen.getByRole("combobox", { name: "Layout" }));
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Full screen"]);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("button", { name: "Choose a logo" })).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "Video settings" }));
    expect(await screen.findByText(APPLE_FORMATS_FAILED)).toBeTruthy();
  });

  it("builds a first video with the template wizard", async () => {
    show("play", (seeded) => {
      for (const id of ["one", "two", "three", "four"]) {
        seeded.media.set(id, { _id: id, kind: "image", url: `https://media.test/${id}`, fileName: `${id}.png`, mimeType: "image/png" });
      }
    });
    await userEvent.click(await screen.findByRole("button", { name: "Start with a template" }));
    await userEvent.click(screen.getByText("Three key benefits"));
    await userEvent.click(screen.getByRole("button", { name: "Continue" }));
    // The next step's Continue waits for the pictures; it keeps the focus it had, marked disabled.
    expect(screen.getByRole("button", { name: "Continue" }).getAttribute("aria-disabled")).toBe("true");
    for (const name of ["four.png", "one.png", "two.png", "three.png"]) await userEvent.click(await screen.findByRole("button", { name }));
    expect(screen.getByText("3 selected")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Continue" }));
    await userEvent.type(screen.getByLabelText("Final invitation"), "Get it now");
    await userEvent.click(screen.getByRole("button", { name: "Create video" }));
    expect(screen.getByText(/^Scenes 4/)).toBeTruthy();
    // The scenes name their files once the new video's editor has the media library.
    await screen.findByLabelText("Scene 1: one.png");
    expect(["Scene 1: one.png", "Scene 2: two.png", "Scene 3: three.png", "Scene 4: Title card"].map((n) => /^Scene \d · [\d.]+s/.exec(screen.getByLabelText(n).closest("li")?.textContent ?? "")?.[0])).toEqual([
      "Scene 1 · 4s",
      "Scene 2 · 4s",
      "Scene 3 · 4s",
      "Scene 4 · 3s",
    ]);
  });
});
