import { describe, expect, it } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { saveVideo, type SaveRequest } from "./saveVideo";
import { film, item, scene } from "./testFixtures";

/** A backend holding one video per id with revisions; a stale revision is refused. */
function videoBackend() {
  const videos = new Map<string, { name: string; revision: number }>();
  let next = 1;
  const backend = createFakeBackend({
    mutations: {
      "creatives:save": ({ id, name, revision }) => {
        const key = (id as string | undefined) ?? `v${next++}`;
        const stored = videos.get(key);
        if (stored && stored.revision !== revision) throw new Error("This video was changed on another device.");
        const saved = { name: name as string, revision: (stored?.revision ?? 0) + 1 };
        videos.set(key, saved);
        return { id: key, revision: saved.revision };
      },
    },
  });
  return { backend, videos };
}

const base: SaveRequest = {
  projectId: "p1",
  film: film([scene("a")]),
  name: "New video",
  selected: null,
  dirty: true,
  copy: false,
  listedNames: ["Video 1", "Video 2", "Video 2 copy"],
  media: [item("m-a")],
  primaryLanguage: "en-US",
};

describe("saving a video", () => {
  it("names a new video after the listed ones and binds to the result", async () => {
    const { backend } = videoBackend();
    const outcome = await saveVideo(backend, base);
    expect(outcome).toMatchObject({ kind: "saved", name: "Video 3", selected: { id: "v1", revision: 1, name: "Video 3" } });
  });

  it("skips a clean saved video but saves a copy of it as a new video", async () => {
    const { backend, videos } = videoBackend();
    const first = await saveVideo(backend, base);
    const selected = first.kind === "saved" ? first.selected : null;
    expect(await saveVideo(backend, { ...base, name: "Video 3", selected, dirty: false })).toEqual({ kind: "skipped" });
    const copy = await saveVideo(backend, { ...base, name: "Video 3", selected, dirty: false, copy: true });
    expect(copy).toMatchObject({ kind: "saved", selected: { id: "v2", revision: 1 } });
    expect(videos.size).toBe(2);
  });

  it("reports a save on a stale revision as a conflict", async () => {
    const { backend } = videoBackend();
    const first = await saveVideo(backend, base);
    const selected = first.kind === "saved" ? first.selected : null;
    await saveVideo(backend, { ...base, selected }); // another device moves the revision on
    const stale = await saveVideo(backend, { ...base, selected });
    expect(stale).toMatchObject({ kind: "failed", conflict: true });
  });

  it.each([
    ["an unavailable music file", { film: film([scene("a")], { music: { assetId: "gone", volume: 1, fadeIn: 0, fadeOut: 0 } }) }, "The music file is unavailable. Replace it or choose No music in Video settings."],
    ["a document its checks refuse", { film: film([scene("a", { duration: 31 })]) }, "Video must not exceed 30 seconds"],
  ])("refuses %s without calling the backend", async (_, change, message) => {
    const { backend, videos } = videoBackend();
    expect(await saveVideo(backend, { ...base, ...change })).toEqual({ kind: "failed", message, conflict: false });
    expect(videos.size).toBe(0);
  });
});
