import { describe, expect, it, vi } from "vitest";
import type { VideoResult } from "./videoExport";
import { VideoExportSequence, type RenderRequest, type SequenceNative } from "./videoSequence";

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

function harness(options: { folder?: string | null; failRender?: Set<string>; failSave?: Set<string> } = {}) {
  const log: string[] = [];
  let n = 0;
  const native: SequenceNative = {
    chooseFolder: vi.fn(async () => (options.folder === undefined ? "/out" : options.folder)),
    save: vi.fn(async (id: string, name: string) => {
      log.push(`save ${id} ${name}`);
      if (options.failSave?.has(name)) throw new Error("Disk full");
    }),
    release: vi.fn(async (id: string) => void log.push(`release ${id}`)),
    cancel: vi.fn(async (id: string) => void log.push(`cancel ${id}`)),
    onProgress: async () => () => {},
  };
  const render = vi.fn(async (r: RenderRequest): Promise<VideoResult | null> => {
    log.push(`render ${r.id} ${r.language}`);
    r.checkCancelled();
    if (options.failRender?.has(r.language)) throw new Error(`Render failed for ${r.language}`);
    return { id: r.id, size: 10, checksum: `sum-${r.id}`, mimeType: "video/mp4" };
  });
  const sequence = new VideoExportSequence({ native, render, inNativeApp: () => true, newId: () => `job${++n}` });
  const run = (languages = ["en-US", "de-DE"], input: unknown = film(6)) => sequence.exportVideo({ film: input, baseName: "Garden-Intro", languages, cloud: false });
  return { native, render, sequence, run, log };
}

describe("the video export sequence", () => {
  it.each([
    ["a 14 s App Store preview", film(14, { store: "apple", width: 886, height: 1920 }), "Add at least 15 seconds before exporting"],
    ["a 4 s Google Play film", film(4), "Add at least 5 seconds before exporting"],
  ])("refuses %s", async (_, input, message) => {
    const t = harness();
    await expect(t.run(["en-US"], input)).rejects.toThrow(message);
    expect(t.render).not.toHaveBeenCalled();
  });

  it("renders and saves each language under its file name, then releases it", async () => {
    const t = harness();
    expect(await t.run()).toBe(true);
    expect(t.log).toEqual([
      "render job1 en-US",
      "save job1 Garden-Intro-en-US.mp4",
      "release job1",
      "render job2 de-DE",
      "save job2 Garden-Intro-de-DE.mp4",
      "release job2",
    ]);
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
    expect(t.log).toEqual(["render job3 de-DE", "save job3 Garden-Intro-de-DE.mp4", "release job3"]);
  });

  it("saves a rendered language again without rendering it, and releases it when the film changed", async () => {
    const failSave = new Set(["Garden-Intro-en-US.mp4"]);
    const t = harness({ failSave });
    await expect(t.run(["en-US"])).rejects.toThrow("Disk full");
    failSave.clear();
    t.log.length = 0;
    expect(await t.run(["en-US"])).toBe(true);
    expect(t.log).toEqual(["save job1 Garden-Intro-en-US.mp4", "release job1"]);

    failSave.add("Garden-Intro-en-US.mp4");
    await expect(t.run(["en-US"])).rejects.toThrow("Disk full");
    t.log.length = 0;
    failSave.clear();
    await t.run(["en-US"], film(7));
    expect(t.log[0]).toBe("release job2");
    expect(t.log.slice(1)).toEqual(["render job3 en-US", "save job3 Garden-Intro-en-US.mp4", "release job3"]);
  });

  it("stops at the next check after a cancel and stops the running render", async () => {
    const t = harness();
    let current: string | null = null;
    t.render.mockImplementationOnce(async (r) => {
      await t.sequence.cancel(current);
      r.checkCancelled();
      return null;
    });
    await expect(t.sequence.exportVideo({ film: film(6), baseName: "B", languages: ["en-US"], cloud: false, currentId: (id) => (current = id) })).rejects.toThrow("Export cancelled");
    expect(t.log).toContain("cancel job1");
    expect(current).toBeNull();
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

  it("needs the desktop application", async () => {
    const sequence = new VideoExportSequence({ render: vi.fn(), inNativeApp: () => false });
    await expect(sequence.exportVideo({ film: film(6), baseName: "B", languages: ["en-US"], cloud: false })).rejects.toThrow("Video export requires the Talvoy desktop app");
  });
});
