import { describe, expect, it, vi } from "vitest";
import type { VideoResult } from "./videoExport";
import { EXPORT_CANCELLED, NEEDS_DESKTOP_APP, VideoExportSequence, type ExportRequest, type RenderRequest, type SequenceNative } from "./videoSequence";

const film = (seconds: number, extra: Record<string, unknown> = {}) => ({
  schemaVersion: 2,
  store: "play",
  purpose: "preview",
  width: 1920,
  height: 1080,
  fps: 30,
  posterTime: 0,
  music: null,
  scenes: [{ id: "s1", assetId: "", kind: "card", duration: seconds, trimStart: 0, motion: "none", transition: "cut", text: {}, volume: 0 }],
  ...extra,
});

function harness(options: { folder?: string | null; failRender?: Set<string>; failSave?: Set<string>; inNativeApp?: boolean } = {}) {
  const log: string[] = [];
  let n = 0;
  const native: SequenceNative = {
    chooseFolder: vi.fn(async () => {
      log.push("choose folder");
      return options.folder === undefined ? "/out" : options.folder;
    }),
    save: vi.fn(async (id: string, name: string) => {
      log.push(`save ${id} ${name}`);
      if (options.failSave?.has(name)) throw new Error("Disk full");
    }),
    release: vi.fn(async (id: string) => void log.push(`release ${id}`)),
    cancel: vi.fn(async (id: string) => void log.push(`cancel ${id}`)),
    onProgress: async () => () => {},
  };
  const render = vi.fn(async (r: RenderRequest): Promise<VideoResult | null> => {
    r.checkCancelled();
    log.push(`render ${r.id} ${r.language}`);
    if (options.failRender?.has(r.language)) throw new Error(`Render failed for ${r.language}`);
    return { id: r.id, size: 10, checksum: `sum-${r.id}`, mimeType: "video/mp4" };
  });
  const sequence = new VideoExportSequence({ native, render, inNativeApp: () => options.inNativeApp ?? true, newId: () => `job${++n}` });
  const run = (languages = ["en-US", "de-DE"], input: unknown = film(6), extra: Partial<ExportRequest> = {}) =>
    sequence.exportVideo({ film: input, baseName: "Garden-Intro", languages, cloud: false, ...extra });
  return { native, render, sequence, run, log };
}

describe("the video export sequence", () => {
  it.each([
    ["a 14 s App Store preview", {}, film(14, { store: "apple", width: 886, height: 1920 }), "Add at least 15 seconds before exporting"],
    ["a 4 s Google Play film", {}, film(4), "Add at least 5 seconds before exporting"],
    ["outside the desktop app", { inNativeApp: false }, film(6), NEEDS_DESKTOP_APP],
  ])("refuses %s", async (_, options, input, message) => {
    const t = harness(options);
    await expect(t.run(["en-US"], input)).rejects.toThrow(message);
    expect(t.log).toEqual([]);
  });

  it("names the desktop app as this system does", () => {
    expect(NEEDS_DESKTOP_APP).toBe("Video export requires the Talvoy desktop app");
  });

  it("renders and saves each language under its file name, then releases it", async () => {
    const t = harness();
    const ids: (string | null)[] = [];
    expect(await t.run(undefined, undefined, { currentId: (id) => ids.push(id) })).toBe(true);
    expect(t.log).toEqual([
      "choose folder",
      "render job1 en-US",
      "save job1 Garden-Intro-en-US.mp4",
      "release job1",
      "render job2 de-DE",
      "save job2 Garden-Intro-de-DE.mp4",
      "release job2",
    ]);
    expect(ids).toEqual(["job1", null, "job2", null]);
  });

  it("renders nothing when the folder choice is cancelled", async () => {
    const t = harness({ folder: null });
    expect(await t.run()).toBe(false);
    expect(t.render).not.toHaveBeenCalled();
  });

  it("retries only the language that failed", async () => {
    const failRender = new Set(["de-DE"]);
    const t = harness({ failRender });
    await expect(t.run()).rejects.toThrow("Render failed for de-DE");
    failRender.clear();
    t.log.length = 0;
    expect(await t.run()).toBe(true);
    expect(t.log).toEqual(["choose folder", "render job3 de-DE", "save job3 Garden-Intro-de-DE.mp4", "release job3"]);
  });

  it("saves a kept language again without rendering finished or kept languages", async () => {
    const failSave = new Set(["Garden-Intro-de-DE.mp4"]);
    const t = harness({ failSave });
    await expect(t.run()).rejects.toThrow("Disk full");
    failSave.clear();
    t.log.length = 0;
    expect(await t.run()).toBe(true);
    expect(t.log).toEqual(["choose folder", "save job2 Garden-Intro-de-DE.mp4", "release job2"]);
  });

  it("releases a kept result and renders again when the film changed", async () => {
    const failSave = new Set(["Garden-Intro-en-US.mp4"]);
    const t = harness({ failSave });
    await expect(t.run(["en-US"])).rejects.toThrow("Disk full");
    t.log.length = 0;
    failSave.clear();
    await t.run(["en-US"], film(7));
    expect(t.log).toEqual(["release job1", "choose folder", "render job2 en-US", "save job2 Garden-Intro-en-US.mp4", "release job2"]);
  });

  it("stops a running render when cancelled during it", async () => {
    const t = harness();
    let current: string | null = null;
    t.render.mockImplementationOnce(async (r) => {
      await t.sequence.cancel(current);
      r.checkCancelled();
      return null;
    });
    await expect(t.run(["en-US"], film(6), { currentId: (id) => (current = id) })).rejects.toThrow(EXPORT_CANCELLED);
    expect(t.log).toContain("cancel job1");
    expect(current).toBeNull();
  });

  it("renders nothing when cancelled as the render starts", async () => {
    const t = harness();
    await expect(t.run(undefined, undefined, { currentId: (id) => id && void t.sequence.cancel(id) })).rejects.toThrow(EXPORT_CANCELLED);
    expect(t.log).toContain("cancel job1");
    expect(t.log.some((line) => line.startsWith("render"))).toBe(false);
  });

  it("uploads only, without a folder, and reports the saved asset", async () => {
    const t = harness();
    const upload = vi.fn(async () => "asset-9");
    const saved = vi.fn();
    const sequence = new VideoExportSequence({ native: t.native, render: t.render, upload, inNativeApp: () => true, newId: () => "j" });
    expect(await sequence.exportVideo({ film: film(6), baseName: "B", languages: ["en-US"], cloud: true, cloudOnly: true, onSaved: saved })).toBe(true);
    expect(t.native.chooseFolder).not.toHaveBeenCalled();
    expect(t.native.save).not.toHaveBeenCalled();
    expect(saved).toHaveBeenCalledWith({ assetId: "asset-9", fileName: "B-en-US.mp4", checksum: "sum-j" });
  });
});
