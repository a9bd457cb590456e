// Video previews and exports for agents: a contact sheet of stills, and exports that run one after
// another in the background, followed by their runs.
import type { BackendClient } from "../../backend/client";
import {
  sceneMediaIds,
  videoLength,
  type CreativeVideoDocument,
  backendUploads,
  uploadFinishedVideo,
  type UrlMap,
  type VideoResult,
  minimumExportLength,
  videoFileName,
} from "../../creative/publicVideo";
import { bytesToBase64 } from "../../creative/public";
import { safeExportName } from "../../shared/media/exportImages";
import { contactSheetPng, sheetColumns } from "./designRenders";
import type { ProjectSummary } from "./designStore";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";
import { loadVideo } from "./videoTools";
import type { VideoRenderInput, VideoRenders } from "./videoRenders";

type Backend = Pick<BackendClient, "query" | "mutation" | "action">;

export interface ExportRun {
  projectId: string;
  status: "queued" | "running" | "done" | "failed";
  progress: number;
  files: string[];
  startedAt: number;
  folder?: string;
  locale?: string;
  error?: string;
}

export interface VideoExportDeps {
  backend: Backend;
  renders: VideoRenders;
  invoke<T = unknown>(command: string, args?: Args): Promise<T>;
  /** Follows "creative-video-progress"; answers the function that stops following. */
  onProgress(handler: (payload: { id: string; progress: number }) => void): Promise<() => void>;
  now(): number;
  newId?: () => string;
  /** Draws the stills on a contact sheet; the designer's sheet unless given. */
  sheet?: typeof contactSheetPng;
}

export const EXPORT_RETRY_MS = 2_000;
const EXPORT_RETRIES = 300;
const RUN_KEPT_MS = 24 * 60 * 60 * 1000;
const MOST_STILLS = 12;
const BUSY = "Another video is exporting";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The middle of every scene. */
function sceneMiddles(video: CreativeVideoDocument): number[] {
  let start = 0;
  return video.scenes.map((scene) => {
    const middle = start + scene.duration / 2;
    start += scene.duration;
    return middle;
  });
}

export function createVideoExportTools(deps: VideoExportDeps) {
  const { backend } = deps;
  const newId = deps.newId ?? (() => crypto.randomUUID());
  const sheet = deps.sheet ?? contactSheetPng;
  const runs = new Map<string, ExportRun>();
  let queue: Promise<void> = Promise.resolve();

  async function prepare(args: Args, locales: string[] | undefined) {
    const project = await backend.query<ProjectSummary>("mcp:getProject", { projectId: args.projectId });
    const video = await loadVideo(backend, args.projectId, args.videoId);
    const chosen = locales ?? [project.primaryLocale];
    if (chosen.some((l) => !project.locales.includes(l))) fail("INVALID_INPUT:Add the listing language first");
    const document = video.document;
    const ids = [...new Set([...document.scenes.flatMap(sceneMediaIds), ...(document.music ? [document.music.assetId] : [])])];
    const sources = ids.length ? ((await backend.query<({ _id: string; url?: string | null; missing?: boolean } | null)[]>("creatives:sources", { projectId: args.projectId, ids })) ?? []) : [];
    const urls: UrlMap = Object.fromEntries(sources.flatMap((s) => (s && !s.missing && s.url ? [[s._id, s.url]] : [])));
    return { project, video, locales: chosen, urls };
  }

  async function previewVideo({ args }: ToolCall) {
    const { project, video, locales, urls } = await prepare(args, args.locale ? [String(args.locale)] : undefined);
    const document = video.document;
    const times = ((args.times as number[] | undefined) ?? sceneMiddles(document)).slice(0, MOST_STILLS);
    const columns = sheetColumns(times.length, document.width >= document.height);
    const side = Math.round(Math.min(640, 1800 / columns));
    const input: VideoRenderInput = { projectId: String(args.projectId), video: document, locale: locales[0]!, primary: project.primaryLocale, urls };
    const stills = await deps.renders.stills(input, times, side);
    const png = await sheet(stills, times.map((t) => `${t.toFixed(1)} s`), columns, stills[0]?.width ?? side, stills[0]?.height ?? side);
    return { revision: video.revision, image: { data: bytesToBase64(new Uint8Array(await png.arrayBuffer())), mimeType: "image/png" } };
  }

  /** Renders one language, waiting while another video holds the renderer. */
  async function renderWhenFree(renderId: string, input: VideoRenderInput): Promise<VideoResult> {
    for (let attempt = 0; ; attempt++) {
      try {
        return await deps.renders.exportFile(renderId, input);
      } catch (error) {
        if (!errorText(error).includes(BUSY) || attempt >= EXPORT_RETRIES) throw error;
        await wait(EXPORT_RETRY_MS);
      }
    }
  }

  async function carryOut(run: ExportRun, job: { project: ProjectSummary; video: Awaited<ReturnType<typeof loadVideo>>; locales: string[]; urls: UrlMap; saveToLibrary: boolean }) {
    const { project, video, locales, urls } = job;
    run.status = "running";
    run.folder = await deps.invoke<string>("use_downloads_export_folder", { parts: [project.name, "Videos"].map(safeExportName) });
    for (const [index, locale] of locales.entries()) {
      run.locale = locale;
      const renderId = newId();
      const stop = await deps.onProgress((event) => {
        if (event.id === renderId) run.progress = (index + Math.min(1, event.progress)) / locales.length;
      });
      try {
        const input: VideoRenderInput = { projectId: run.projectId, video: video.document, locale, primary: project.primaryLocale, urls };
        const result = await renderWhenFree(renderId, input);
        const name = videoFileName(video.name, locale);
        run.files.push(await deps.invoke<string>("save_creative_video", { id: renderId, name, folder: run.folder }));
        if (job.saveToLibrary)
          await uploadFinishedVideo(
            backendUploads(backend),
            { projectId: run.projectId, fileName: name, result, film: video.document, locale, checkCancelled: () => undefined },
            { uploadPart: (id, number, url) => deps.invoke("upload_creative_video_part", { id, number, url }) },
          );
      } finally {
        stop();
        await deps.invoke("release_creative_video", { id: renderId }).catch(() => undefined);
      }
    }
    delete run.locale;
    run.progress = 1;
    run.status = "done";
  }

  async function startExport({ args, reauthorize }: ToolCall) {
    const job = await prepare(args, args.locales as string[] | undefined);
    const document = job.video.document;
    const least = minimumExportLength(document);
    if (videoLength(document) < least) fail(`INVALID_INPUT:Make the video at least ${least} seconds long first`);
    await reauthorize();
    const now = deps.now();
    for (const [id, old] of runs) if ((old.status === "done" || old.status === "failed") && now - old.startedAt > RUN_KEPT_MS) runs.delete(id);
    const exportId = newId();
    const run: ExportRun = { projectId: String(args.projectId), status: "queued", progress: 0, files: [], startedAt: now };
    runs.set(exportId, run);
    queue = queue.then(() =>
      carryOut(run, { ...job, saveToLibrary: args.saveToLibrary === true }).catch((error) => {
        run.status = "failed";
        run.error = errorText(error);
        delete run.locale;
      }),
    );
    return { exportId, status: run.status, next: "Call export_status with this exportId until it is done" };
  }

  function exportStatus({ args }: ToolCall) {
    const run = runs.get(String(args.exportId));
    if (!run || run.projectId !== args.projectId) fail("NOT_FOUND:Export not found");
    return Promise.resolve({
      status: run.status,
      progress: Math.round(run.progress * 100) / 100,
      ...(run.status === "running" && run.locale ? { locale: run.locale } : {}),
      ...(run.status === "queued" ? { note: "Waits for the export before it" } : {}),
      ...(run.folder ? { folder: run.folder } : {}),
      files: [...run.files],
      ...(run.status === "failed" ? { error: run.error } : {}),
    });
  }

  const tools: ToolRegistry = { preview_video: previewVideo, export_video: startExport, export_status: exportStatus };
  return { tools, runs };
}
