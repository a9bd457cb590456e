import { describe, expect, it } from "vitest";
import { EXPORT_CANCELLED, NEEDS_DESKTOP_APP, VideoExportSequence, type ExportDeps, type ExportRequest } from "./exportSequence";
import { film, scene } from "./testFixtures";

function harness(options: { folder?: string | null; failSaveOnce?: string; bridge?: boolean } = {}) {
  const calls: string[] = [];
  let ids = 0;
  let failSave = options.failSaveOnce;
  const deps: ExportDeps = {
    hasBridge: () => options.bridge ?? true,
    newId: () => `job-${++ids}`,
    invoke: async <T,>(command: string, args: Record<string, unknown> = {}) => {
      calls.push(`${command}${args.id ? ` ${String(args.id)}` : ""}${args.name ? ` ${String(args.name)}` : ""}`);
      if (command === "choose_export_folder") return (options.folder === undefined ? "/out" : options.folder) as T;
      if (command === "save_creative_video" && failSave && String(args.name).includes(failSave)) {
        failSave = undefined;
        throw new Error("Disk full");
      }
      return undefined as T;
    },
    listen: async () => () => {},
    render: async ({ jobId, language, checkCancelled }) => {
      checkCancelled();
      calls.push(`render ${jobId} ${language}`);
      return { id: jobId, size: 10, checksum: "c", mimeType: "video/mp4" };
    },
    upload: {
      startMediaUpload: async () => ({ id: "u" }),
      mediaUploadParts: async () => [],
      finishMediaUpload: async () => ({}),
      register: async () => "asset",
    },
  };
  const jobs: (string | null)[] = [];
  const request: ExportRequest = {
    film: film([scene("a", { duration: 6 })]),
    baseName: "Promo",
    languages: ["en-US", "de-DE"],
    primaryLanguage: "en-US",
    urls: {},
    loadDesign: async () => {
      throw new Error("no designs");
    },
    cloud: false,
    projectId: "p1",
    onProgress: () => {},
    onStatus: () => {},
    onJob: (id) => jobs.push(id),
  };
  return { sequence: new VideoExportSequence(deps), calls, jobs, request };
}

describe("the video export sequence", () => {
  it("renders, saves and releases one file per language in order", async () => {
    const { sequence, calls, jobs, request } = harness();
    expect(await sequence.run(request)).toBe(true);
    expect(calls).toEqual([
      "choose_export_folder",
      "render job-1 en-US",
      "save_creative_video job-1 Promo-en-US.mp4",
      "release_creative_video job-1",
      "render job-2 de-DE",
      "save_creative_video job-2 Promo-de-DE.mp4",
      "release_creative_video job-2",
    ]);
    expect(jobs).toEqual(["job-1", null, "job-2", null]);
  });

  it("resumes after a failure without rendering finished or kept languages again", async () => {
    const { sequence, calls, request } = harness({ failSaveOnce: "de-DE" });
    await expect(sequence.run(request)).rejects.toThrow("Disk full");
    calls.length = 0;
    expect(await sequence.run(request)).toBe(true);
    expect(calls).toEqual(["choose_export_folder", "save_creative_video job-2 Promo-de-DE.mp4", "release_creative_video job-2"]);
  });

  it.each([
    ["outside the desktop app", { bridge: false }, NEEDS_DESKTOP_APP],
    ["a film below the minimum length", {}, "Add at least 15 seconds before exporting"],
  ])("refuses %s", async (_, options, message) => {
    const { sequence, request } = harness(options);
    const short = { ...request, film: { ...film([scene("a", { duration: 10 })]), store: "apple" as const, width: 886, height: 1920 } };
    await expect(sequence.run(short)).rejects.toThrow(message);
  });

  it("answers false when the folder choice is cancelled, and stops once cancelled", async () => {
    const none = harness({ folder: null });
    expect(await none.sequence.run(none.request)).toBe(false);
    const { sequence, calls, request } = harness();
    const running = sequence.run({ ...request, onJob: (id) => id && void sequence.cancel(id) });
    await expect(running).rejects.toThrow(EXPORT_CANCELLED);
    expect(calls).toContain("cancel_creative_video job-1");
    expect(calls.some((c) => c.startsWith("render"))).toBe(false);
  });
});
