// The video export sequence: one film per language, each rendered through the frame stream,
// saved into the chosen folder and optionally uploaded. Results rendered but not finished are
// kept, so calling again with the same inputs resumes instead of rendering again.
import { systemWords } from "../shared/ui/systemWords";
import { hasNativeBridge } from "../native/bridge";
import { listen } from "../native/events";
import { invokeCommand } from "../native/invoke";
import { safeExportName } from "../shared/media/exportImages";
import { checkCreativeVideo, videoLength, type CreativeVideoDocument } from "./videoDocument";
import type { VideoResult } from "./videoExport";

export const EXPORT_CANCELLED = "Export cancelled";
export const NEEDS_DESKTOP_APP = `Video export requires ${systemWords.desktopApp}`;

/** A rendered film the native side still holds. */
export interface KeptResult extends VideoResult {
  saved?: boolean;
}

export interface SequenceNative {
  chooseFolder(): Promise<string | null>;
  save(id: string, name: string, folder: string): Promise<void>;
  release(id: string): Promise<void>;
  cancel(id: string): Promise<void>;
  /** Calls `handler` with the progress events of every render; answers the stop function. */
  onProgress(handler: (event: { id: string; progress: number }) => void): Promise<() => void>;
}

export const sequenceNative: SequenceNative = {
  chooseFolder: () => invokeCommand<string | null>("choose_export_folder"),
  save: (id, name, folder) => invokeCommand("save_creative_video", { id, name, folder }),
  release: (id) => invokeCommand("release_creative_video", { id }),
  cancel: (id) => invokeCommand("cancel_creative_video", { id }),
  onProgress: (handler) =>
    listen<{ id?: string; progress?: number }>("creative-video-progress", ({ payload }) => {
      if (typeof payload.id === "string" && typeof payload.progress === "number") handler({ id: payload.id, progress: payload.progress });
    }),
};

export interface ExportRequest {
  film: unknown;
  baseName: string;
  languages: readonly string[];
  /** Also upload each film; with `cloudOnly`, upload without choosing a folder. */
  cloud: boolean;
  cloudOnly?: boolean;
  /** Receives the id of the language being rendered, so the caller can cancel it; null after each. */
  currentId?: (id: string | null) => void;
  onProgress?: (progress: number) => void;
  onStatus?: (text: string) => void;
  onSaved?: (saved: { assetId: string; fileName: string; checksum: string }) => void | Promise<void>;
}

/** One language to render; `request` is the caller's whole request, with whatever else it carries. */
export interface RenderRequest<R extends ExportRequest = ExportRequest> {
  id: string;
  film: CreativeVideoDocument;
  language: string;
  checkCancelled: () => void;
  request: R;
}

export interface UploadRequest<R extends ExportRequest = ExportRequest> extends Omit<RenderRequest<R>, "id"> {
  fileName: string;
  result: VideoResult;
}

export interface SequenceOptions<R extends ExportRequest = ExportRequest> {
  native?: SequenceNative;
  /** Whether the native renderer is here; the desktop bridge unless given. */
  inNativeApp?: () => boolean;
  /** Renders one language through the frame stream; null when nothing came out. */
  render: (request: RenderRequest<R>) => Promise<VideoResult | null>;
  /** Uploads a finished film and answers the new asset id. */
  upload?: (request: UploadRequest<R>) => Promise<string>;
  newId?: () => string;
}

/** The shortest film a store takes: 15 s for an App Store preview, else 5 s. */
export function minimumExportLength(film: Pick<CreativeVideoDocument, "store" | "purpose">): number {
  return (film.store ?? "apple") === "apple" && film.purpose === "preview" ? 15 : 5;
}

export const videoFileName = (baseName: string, language: string) => safeExportName(`${baseName}-${language}.mp4`);

export class VideoExportSequence<R extends ExportRequest = ExportRequest> {
  private key: string | null = null;
  private kept = new Map<string, KeptResult>();
  private done = new Set<string>();
  private cancelled = false;
  private readonly native: SequenceNative;

  constructor(private readonly options: SequenceOptions<R>) {
    this.native = options.native ?? sequenceNative;
  }

  /** Answers true when every language is finished, false when the folder choice was cancelled. */
  async exportVideo(request: R): Promise<boolean> {
    this.cancelled = false;
    if (!(this.options.inNativeApp ?? hasNativeBridge)()) throw new Error(NEEDS_DESKTOP_APP);
    const checked = checkCreativeVideo(request.film);
    if (!checked.ok) throw new Error(checked.messages.join("\n"));
    const film = checked.document;
    const minimum = minimumExportLength(film);
    if (videoLength(film) < minimum) throw new Error(`Add at least ${minimum} seconds before exporting`);
    const cloudOnly = request.cloud && request.cloudOnly === true;

    const key = JSON.stringify([film, request.baseName, request.cloud, cloudOnly, request.languages]);
    if (key !== this.key) {
      await this.releaseKept();
      this.done.clear();
      this.key = key;
    }
    let folder: string | null = null;
    if (!cloudOnly) {
      folder = await this.native.chooseFolder();
      if (!folder) return false;
    }
    for (const language of request.languages) {
      if (this.done.has(language)) continue;
      await this.exportLanguage(film, language, folder, request);
    }
    this.done.clear();
    return true;
  }

  private async exportLanguage(film: CreativeVideoDocument, language: string, folder: string | null, request: R): Promise<void> {
    const check = () => this.checkCancelled();
    check();
    request.onStatus?.(`Exporting ${language}`);
    request.onProgress?.(0);
    const id = this.kept.get(language)?.id ?? (this.options.newId ?? (() => crypto.randomUUID()))();
    check();
    request.currentId?.(id);
    const stop = await this.native.onProgress((event) => {
      if (event.id === id) request.onProgress?.(event.progress);
    });
    try {
      let result = this.kept.get(language);
      if (!result) {
        const rendered = await this.options.render({ id, film, language, checkCancelled: check, request });
        if (!rendered) throw new Error("No video was exported");
        result = { ...rendered };
        this.kept.set(language, result);
      }
      check();
      const fileName = videoFileName(request.baseName, language);
      if (folder && !result.saved) {
        await this.native.save(result.id, fileName, folder);
        result.saved = true;
        check();
      }
      if (request.cloud) {
        if (!this.options.upload) throw new Error("Uploading videos is not available here");
        const assetId = await this.options.upload({ fileName, result, film, language, checkCancelled: check, request });
        await request.onSaved?.({ assetId, fileName, checksum: result.checksum });
      }
      this.done.add(language);
      this.kept.delete(language);
      await this.native.release(result.id).catch(() => undefined);
    } finally {
      stop();
      request.currentId?.(null);
    }
  }

  private checkCancelled(): void {
    if (this.cancelled) throw new Error(EXPORT_CANCELLED);
  }

  /** Stops at the next check; with an id the native side stops that render too. */
  async cancel(id?: string | null): Promise<void> {
    this.cancelled = true;
    if (id) await this.native.cancel(id).catch(() => undefined);
  }

  private async releaseKept(): Promise<void> {
    const results = [...this.kept.values()];
    this.kept.clear();
    await Promise.all(results.map((r) => this.native.release(r.id).catch(() => undefined)));
  }

  /** The owner is going away: every kept result is released. */
  dispose(): Promise<void> {
    this.key = null;
    this.done.clear();
    return this.releaseKept();
  }
}
