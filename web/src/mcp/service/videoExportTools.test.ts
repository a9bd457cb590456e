import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import { createToolRegistry } from "./registry";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";
import type { VideoRenders } from "./videoRenders";

const project = { _id: "p1", name: "Orbit", primaryLocale: "en-US", locales: ["en-US", "de-DE"] };
const scene = (id: string, duration: number) => ({ id, assetId: "asset1", kind: "image", duration, trimStart: 0, motion: "none", transition: "fade", text: {}, volume: 0 });
const video = (scenes: Args[], projectId = "p1") => ({
  _id: `v-${projectId}`,
  projectId,
  name: "Promo",
  revision: 4,
  document: { schemaVersion: 2, store: "play", purpose: "preview", width: 1920, height: 1080, fps: 30, posterTime: 0, scenes, music: null },
});

function setup(scenes: Args[] = [scene("s1", 4), scene("s2", 6)]) {
  const stored = [video(scenes), video(scenes, "p2")];
  const handlers: FakeHandlers = {
    queries: {
      "mcp:getProject": () => project,
      "creatives:get": ({ id }) => stored.find((v) => v._id === id) ?? null,
      "creatives:sources": ({ ids }) => (ids as string[]).map((id) => ({ _id: id, url: `https://media.example/${id}` })),
    },
  };
  const progress: ((payload: { id: string; progress: number }) => void)[] = [];
  const commands: Record<string, (args: Args) => unknown> = {
    use_downloads_export_folder: ({ parts }) => `/home/u/Downloads/Talvoy/${(parts as string[]).join("/")}`,
    save_creative_video: ({ name, folder }) => `${String(folder)}/${String(name)}`,
    release_creative_video: () => null,
  };
  const invoke = vi.fn(async (command: string, args: Args = {}) => commands[command]?.(args) ?? null);
  const exportFile = vi.fn<VideoRenders["exportFile"]>(async (id) => ({ id, size: 10, checksum: "c", mimeType: "video/mp4" }));
  const stills = vi.fn<VideoRenders["stills"]>(async (_input, times, side) => times.map(() => Object.assign(document.createElement("canvas"), { width: side, height: Math.round((side * 1080) / 1920) })));
  const sheet = vi.fn(async () => new Blob([new Uint8Array([1, 2, 3])]));
  let ids = 0;
  const registry = createToolRegistry({
    backend: createFakeBackend(handlers),
    openProject: () => undefined,
    media: {} as never,
    videos: {
      invoke: invoke as never,
      onProgress: async (handler) => (progress.push(handler), () => progress.splice(progress.indexOf(handler), 1)),
      now: () => 1_766_000_000_000,
      newId: () => `id-${++ids}`,
      renders: { stills, exportFile },
      sheet,
    },
  });
  const emit = (payload: { id: string; progress: number }) => progress.forEach((handler) => handler(payload));
  return { native: invoke, exportFile, stills, sheet, emit, progress, ...testExecutor(registry.tools, handlers) };
}

let n = 0;
const rid = () => `req-export-${++n}`;

afterEach(() => vi.useRealTimers());

describe("video previews", () => {
  it("shows the middle of every scene in up to three columns for a wide video", async () => {
    const { run, stills, sheet } = setup();
    const answer = (await run("preview_video", { projectId: "p1", videoId: "v-p1" })) as { revision: number; image: Args };
    expect(stills.mock.calls[0]![1]).toEqual([2, 7]);
    expect(stills.mock.calls[0]![2]).toBe(640);
    expect(sheet).toHaveBeenCalledWith(expect.any(Array), ["2.0 s", "7.0 s"], 2, 640, 360);
    expect(answer).toEqual({ revision: 4, image: { data: "AQID", mimeType: "image/png" } });
    expect(await failure(run("preview_video", { projectId: "p1", videoId: "v-p1", locale: "fr-FR" }))).toBe("INVALID_INPUT:Add the listing language first");
  });
});

describe("video exports", () => {
  it("waits 2,000 ms between tries while another video is exporting, then saves each language", async () => {
    vi.useFakeTimers();
    const { run, exportFile, emit, native } = setup();
    exportFile.mockRejectedValueOnce(new Error("Another video is exporting")).mockRejectedValueOnce(new Error("Another video is exporting"));
    const started = (await run("export_video", { projectId: "p1", videoId: "v-p1", locales: ["en-US", "de-DE"], requestId: rid() })) as { exportId: string; status: string };
    expect(started).toEqual({ exportId: "id-1", status: "queued", next: "Call export_status with this exportId until it is done" });
    const status = () => run("export_status", { projectId: "p1", exportId: started.exportId }) as Promise<Args>;
    await vi.advanceTimersByTimeAsync(0);
    expect(exportFile).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(exportFile).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(exportFile).toHaveBeenCalledTimes(2);
    emit({ id: "id-2", progress: 0.5 });
    expect(await status()).toMatchObject({ status: "running", progress: 0.25, locale: "en-US", folder: "/home/u/Downloads/Talvoy/Orbit/Videos" });
    await vi.advanceTimersByTimeAsync(2_000);
    await vi.waitFor(async () => expect((await status()).status).toBe("done"));
    expect(await status()).toEqual({
      status: "done",
      progress: 1,
      folder: "/home/u/Downloads/Talvoy/Orbit/Videos",
      files: ["/home/u/Downloads/Talvoy/Orbit/Videos/Promo-en-US.mp4", "/home/u/Downloads/Talvoy/Orbit/Videos/Promo-de-DE.mp4"],
    });
    expect(native.mock.calls.filter(([command]) => command === "release_creative_video").map(([, args]) => args)).toEqual([{ id: "id-2" }, { id: "id-3" }]);
  });

  it("fails a run with the renderer's error and keeps runs to their project", async () => {
    const { run, exportFile, progress } = setup();
    exportFile.mockRejectedValueOnce(new Error("Encoding failed"));
    const { exportId } = (await run("export_video", { projectId: "p1", videoId: "v-p1", requestId: rid() })) as { exportId: string };
    await vi.waitFor(async () => expect(await run("export_status", { projectId: "p1", exportId })).toMatchObject({ status: "failed", error: "Encoding failed" }));
    expect(progress).toHaveLength(0);
    expect(await failure(run("export_status", { projectId: "p2", exportId }))).toBe("NOT_FOUND:Export not found");
  });

  it("refuses a video shorter than its minimum", async () => {
    const { run } = setup([scene("s1", 3)]);
    expect(await failure(run("export_video", { projectId: "p1", videoId: "v-p1", requestId: rid() }))).toBe("INVALID_INPUT:Make the video at least 5 seconds long first");
  });
});
