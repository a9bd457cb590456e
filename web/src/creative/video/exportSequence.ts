// The video export sequence: one MP4 per language, rendered through the frame stream, saved
// into a chosen folder and optionally uploaded to the project's media. Rendered results are
// kept until saved, so a retry with the same inputs resumes where it stopped.
import { invokeCommand } from "../../native/invoke";
import { hasNativeBridge } from "../../native/bridge";
import { listen, type UnlistenFn } from "../../native/events";
import { systemWords } from "../../frame/systemWords";
import { safeExportName } from "../../settings/exportImages";
import { buildDesignScene } from "../designSceneBuilder";
import type { DesignSceneLoader } from "../designScenes";
import { buildStandardScene } from "../sceneLayers";
import { exportVideo, uploadFinishedVideo, type UrlMap, type VideoResult, type VideoUploadFunctions } from "../videoExport";
import { checkCreativeVideo, videoLength, type CreativeVideoDocument } from "../videoDocument";

export const NEEDS_DESKTOP_APP = `Video export requires ${systemWords.desktopApp}`;
export const EXPORT_CANCELLED = "Export cancelled";

export interface ExportRequest {
  film: CreativeVideoDocument;
  baseName: string;
  languages: readonly string[];
  primaryLanguage: string;
  urls: UrlMap;
  loadDesign: DesignSceneLoader;
  /** Also upload each file to the project's media. */
  cloud: boolean;
  projectId: string;
  onProgress(fraction: number): void;
  onStatus(text: string): void;
  /** Receives the id of the language being rendered, and null after it. */
  onJob(id: string | null): void;
}

export interface ExportDeps {
  invoke: <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
  listen: (event: string, handler: (message: { payload: { id?: string; progress?: number } }) => void) => Promise<UnlistenFn>;
  hasBridge: () => boolean;
  render: (input: { jobId: string; film: CreativeVideoDocument; language: string; primaryLanguage: string; urls: UrlMap; loadDesign: DesignSceneLoader; checkCancelled: () => void }) => Promise<VideoResult>;
  upload: VideoUploadFunctions;
  newId: () => string;
}

type Kept = VideoResult & { saved?: boolean };

/** Renders one language through the frame-stream driver, drawing every scene here. */
export function renderLanguage(input: Parameters<ExportDeps["render"]>[0]): Promise<VideoResult> {
  const { film, language, primaryLanguage, urls } = input;
  return exportVideo({
    jobId: input.jobId,
    video: film,
    language,
    urls,
    checkCancelled: input.checkCancelled,
    buildScene: (scene) =>
      scene.kind === "design"
        ? buildDesignScene(scene, language, input.loadDesign, film.width, film.height)
        : buildStandardScene({ video: film, scene, language, primary: primaryLanguage, urls, width: film.width, height: film.height }),
  });
}

export function minimumExportLength(film: Pick<CreativeVideoDocument, "store" | "purpose">): number {
  return (film.store ?? "apple") === "apple" && film.purpose === "preview" ? 15 : 5;
}

export class VideoExportSequence {
  private key: string | null = null;
  private kept = new Map<string, Kept>();
  private done = new Set<string>();
  private cancelled = false;

  constructor(private readonly deps: ExportDeps) {}

  private check = () => {
    if (this.cancelled) throw new Error(EXPORT_CANCELLED);
  };

  private release(id: string): Promise<void> {
    return this.deps.invoke<void>("release_creative_video", { id }).catch(() => undefined);
  }

  /** True when every language was exported; false when the folder choice was cancelled. */
  async run(r: ExportRequest): Promise<boolean> {
    this.cancelled = false;
    if (!this.deps.hasBridge()) throw new Error(NEEDS_DESKTOP_APP);
    const checked = checkCreativeVideo(r.film);
    if (!checked.ok) throw new Error(checked.messages.join("\n"));
    const minimum = minimumExportLength(r.film);
    if (videoLength(r.film) < minimum) throw new Error(`Add at least ${minimum} seconds before exporting`);
    const key = JSON.stringify([r.film, r.baseName, r.cloud, false, r.languages]);
    if (key !== this.key) {
      await this.releaseKept();
      this.done.clear();
      this.key = key;
    }
    const folder = await this.deps.invoke<string | null>("choose_export_folder");
    if (!folder) return false;
    for (const language of r.languages) {
      if (this.done.has(language)) continue;
      await this.exportLanguage(r, language, folder);
    }
    this.done.clear();
    return true;
  }

  private async exportLanguage(r: ExportRequest, language: string, folder: string): Promise<void> {
    this.check();
    r.onStatus(`Exporting ${language}`);
    r.onProgress(0);
    const id = this.kept.get(language)?.id ?? this.deps.newId();
    this.check();
    r.onJob(id);
    const unlisten = await this.deps.listen("creative-video-progress", (message) => {
      if (message.payload.id === id && typeof message.payload.progress === "number") r.onProgress(message.payload.progress);
    });
    try {
      let result = this.kept.get(language);
      if (!result) {
        const rendered = await this.deps.render({ jobId: id, film: r.film, language, primaryLanguage: r.primaryLanguage, urls: r.urls, loadDesign: r.loadDesign, checkCancelled: this.check });
        if (!rendered) throw new Error("No video was exported");
        result = { ...rendered };
        this.kept.set(language, result);
      }
      this.check();
      const name = safeExportName(`${r.baseName}-${language}.mp4`);
      if (!result.saved) {
        await this.deps.invoke("save_creative_video", { id, name, folder });
        result.saved = true;
        this.check();
      }
      if (r.cloud) {
        await uploadFinishedVideo(
          this.deps.upload,
          { projectId: r.projectId, fileName: name, result, film: r.film, locale: language, checkCancelled: this.check },
          { uploadPart: (jobId, number, url) => this.deps.invoke("upload_creative_video_part", { id: jobId, number, url }) },
        );
      }
      this.done.add(language);
      this.kept.delete(language);
      await this.release(id);
    } finally {
      unlisten();
      r.onJob(null);
    }
  }

  /** Stops the running export; with an id, the native render too. */
  async cancel(id?: string | null): Promise<void> {
    this.cancelled = true;
    if (id) await this.deps.invoke("cancel_creative_video", { id }).catch(() => undefined);
  }

  /** Releases every rendered result not yet finished (when the owner goes away). */
  async releaseKept(): Promise<void> {
    const ids = [...this.kept.values()].map((k) => k.id);
    this.kept.clear();
    await Promise.all(ids.map((id) => this.release(id)));
  }
}

export function nativeExportDeps(upload: VideoUploadFunctions): ExportDeps {
  return {
    invoke: (command, args) => invokeCommand(command, args ?? {}),
    listen: (event, handler) => listen(event, handler as never),
    hasBridge: hasNativeBridge,
    render: renderLanguage,
    upload,
    newId: () => crypto.randomUUID(),
  };
}
