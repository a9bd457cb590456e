// The export driver: prepares the native job, streams every frame as a JPEG and
// returns the finished video; and the upload of that video into the asset library.
import type { BackendClient } from "../backend/client";
import { invokeCommand } from "../native/invoke";
import { pushCreativeFrame } from "../native/rawCommands";
import { FilmFrameRenderer, FRAME_RATE, VIDEO_JPEG_QUALITY, type SceneBuilder } from "./filmFrames";
import { sceneMedia, videoLength, type CreativeVideoDocument } from "./videoDocument";

export interface VideoResult {
  id: string;
  size: number;
  checksum: string;
  mimeType: string;
}

/** The native video commands the driver uses. */
export interface VideoNative {
  prepare(id: string): Promise<void>;
  start(id: string, input: unknown): Promise<void>;
  push(jpeg: Uint8Array, id: string): Promise<void>;
  finish(id: string): Promise<VideoResult>;
  cancel(id: string): Promise<void>;
  uploadPart(id: string, number: number, url: string): Promise<void>;
}

export const nativeVideo: VideoNative = {
  prepare: (id) => invokeCommand("prepare_creative_video", { id }),
  start: (id, input) => invokeCommand("start_creative_stream", { id, input }),
  push: (jpeg, id) => pushCreativeFrame(jpeg, id),
  finish: (id) => invokeCommand<VideoResult>("finish_creative_stream", { id }),
  cancel: (id) => invokeCommand("cancel_creative_video", { id }),
  uploadPart: (id, number, url) => invokeCommand("upload_creative_video_part", { id, number, url }),
};

export type UrlMap = Record<string, string | undefined>;

/** Timing and sound of each scene for the native side; the pictures are all drawn here. */
export function soundScenes(video: Pick<CreativeVideoDocument, "scenes">, language: string, urls: UrlMap) {
  return video.scenes.map((scene) => {
    const url = scene.kind === "video" && scene.volume > 0 ? urls[sceneMedia(scene, language)] : undefined;
    return {
      kind: url ? "video" : "card",
      url: url ?? null,
      duration: scene.duration,
      trimStart: scene.trimStart,
      volume: scene.volume,
      motion: "none",
      transition: "cut",
    };
  });
}

export function streamInput(video: CreativeVideoDocument, language: string, urls: UrlMap) {
  return {
    width: video.width,
    height: video.height,
    fps: FRAME_RATE,
    store: video.store ?? "apple",
    scenes: soundScenes(video, language, urls),
    music: video.music ? { ...video.music, url: urls[video.music.assetId] ?? null } : null,
  };
}

export function canvasJpeg(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error("A video frame failed"))),
      "image/jpeg",
      VIDEO_JPEG_QUALITY,
    ),
  );
}

export interface ExportOptions {
  jobId: string;
  video: CreativeVideoDocument;
  language: string;
  urls: UrlMap;
  buildScene: SceneBuilder;
  checkCancelled: () => void;
  native?: VideoNative;
  encode?: (canvas: HTMLCanvasElement) => Promise<Uint8Array>;
}

export async function exportVideo(options: ExportOptions): Promise<VideoResult> {
  const { jobId, video, native = nativeVideo, encode = canvasJpeg } = options;
  await native.prepare(jobId);
  const renderer = new FilmFrameRenderer(video, video.width, video.height, options.buildScene);
  try {
    await native.start(jobId, streamInput(video, options.language, options.urls));
    const frames = Math.round(videoLength(video) * FRAME_RATE);
    for (let n = 0; n < frames; n++) {
      options.checkCancelled();
      const canvas = await renderer.frame(n / FRAME_RATE);
      await native.push(await encode(canvas), jobId);
    }
    return await native.finish(jobId);
  } catch (error) {
    await native.cancel(jobId).catch(() => undefined);
    throw error;
  } finally {
    renderer.dispose();
  }
}

export function videoDisplayType(video: Pick<CreativeVideoDocument, "store" | "purpose">): string {
  if (video.store === "ads") return "AD_VIDEO";
  if (video.store === "play") return "PLAY_PROMO_VIDEO";
  return { header: "PRODUCT_PAGE_HEADER_ASSET", search: "APP_STORE_SEARCH_RESULTS_ASSET", preview: "APP_PREVIEW" }[video.purpose];
}

export interface VideoUploadFunctions {
  startMediaUpload(args: { projectId: string; fileName: string; mimeType: string; size: number; checksum: string }): Promise<{ id: string }>;
  mediaUploadParts(args: { id: string }): Promise<{ number: number; url?: string | null }[]>;
  finishMediaUpload(args: { id: string }): Promise<Record<string, unknown>>;
  register(args: Record<string, unknown>): Promise<string>;
}

/** The upload functions of the hosted backend. */
export function backendUploads(backend: Pick<BackendClient, "action" | "mutation">): VideoUploadFunctions {
  return {
    startMediaUpload: (args) => backend.action("r2:startMediaUpload", { ...args }),
    mediaUploadParts: (args) => backend.action("r2:mediaUploadParts", args),
    finishMediaUpload: (args) => backend.action("r2:finishMediaUpload", args),
    register: (args) => backend.mutation<string>("assets:register", args),
  };
}

/** Uploads a finished video in parts (sent by the native side) and registers it as an asset. */
export async function uploadFinishedVideo(
  backend: VideoUploadFunctions,
  input: { projectId: string; fileName: string; result: VideoResult; film: CreativeVideoDocument; locale: string; checkCancelled: () => void },
  native: Pick<VideoNative, "uploadPart"> = nativeVideo,
): Promise<string> {
  const { projectId, fileName, result, film } = input;
  const { id } = await backend.startMediaUpload({ projectId, fileName, mimeType: "video/mp4", size: result.size, checksum: result.checksum });
  for (const part of await backend.mediaUploadParts({ id })) {
    input.checkCancelled();
    if (part.url) await native.uploadPart(result.id, part.number, part.url);
  }
  input.checkCancelled();
  const finished = await backend.finishMediaUpload({ id });
  return backend.register({
    projectId,
    fileName,
    ...finished,
    kind: "video",
    width: film.width,
    height: film.height,
    duration: videoLength(film),
    posterTime: film.posterTime,
    locale: input.locale,
    displayType: videoDisplayType(film),
  });
}
