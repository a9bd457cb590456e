// Media files chosen in the interface: their basic properties, and their upload
// into the project's asset library in resumable parts.
import { keepPageFile } from "../../uploads/pageFiles";
import { blobSha256Hex } from "../../uploads/r2Uploads";

export interface MediaProperties {
  width: number;
  height: number;
  duration: number;
}

export const UNREADABLE_MEDIA = "This media format cannot be read. Use MP4, MOV, PNG, JPEG, MP3 or M4A.";

/** The backend calls of a multipart media upload, as the caller binds them. */
export interface MediaUploadFunctions {
  startMediaUpload(args: { projectId: string; fileName: string; mimeType: string; size: number; checksum: string }): Promise<{ id: string; partSize: number }>;
  mediaUploadParts(args: { id: string }): Promise<{ number: number; url?: string | null }[]>;
  finishMediaUpload(args: { id: string }): Promise<Record<string, unknown>>;
  register(args: Record<string, unknown>): Promise<string>;
}

export interface MediaUploader {
  upload(file: Blob, fileName: string, extra?: Record<string, unknown>, onProgress?: (fraction: number) => void): Promise<string>;
}

export function mediaUploader(
  projectId: string,
  backend: MediaUploadFunctions,
  send: typeof fetch = (...args) => fetch(...args),
): MediaUploader {
  return {
    async upload(file, fileName, extra = {}, onProgress) {
      const checksum = await blobSha256Hex(file);
      const { id, partSize } = await backend.startMediaUpload({ projectId, fileName, mimeType: file.type, size: file.size, checksum });
      const parts = await backend.mediaUploadParts({ id });
      for (const [index, part] of parts.entries()) {
        if (part.url) {
          const start = (part.number - 1) * partSize;
          const response = await send(part.url, { method: "PUT", body: file.slice(start, start + partSize) });
          if (!response.ok) throw new Error(`Media upload failed (${response.status}). Import the same file to resume.`);
        }
        onProgress?.((index + 1) / parts.length);
      }
      const finished = await backend.finishMediaUpload({ id });
      // No part had an address to go to: the file stays in the page (the demonstration).
      if (parts.every((part) => !part.url) && typeof finished.objectKey === "string") keepPageFile(finished.objectKey, file);
      return backend.register({ projectId, fileName, ...finished, ...extra });
    },
  };
}

function loadMetadata(element: HTMLMediaElement, url: string): Promise<void> {
  return new Promise((resolve, reject) => {
    element.preload = "metadata";
    element.onloadedmetadata = () => resolve();
    element.onerror = () => reject(new Error(UNREADABLE_MEDIA));
    element.src = url;
  });
}

export async function readMediaProperties(file: Blob): Promise<MediaProperties> {
  if (file.type.startsWith("image/")) {
    let bitmap: ImageBitmap;
    try {
      bitmap = await createImageBitmap(file);
    } catch {
      throw new Error(UNREADABLE_MEDIA);
    }
    const size = { width: bitmap.width, height: bitmap.height, duration: 0 };
    bitmap.close();
    return size;
  }
  const url = URL.createObjectURL(file);
  const element: HTMLMediaElement = document.createElement(file.type.startsWith("audio/") ? "audio" : "video");
  try {
    await loadMetadata(element, url);
    const video = element instanceof HTMLVideoElement ? element : null;
    const duration = Number.isFinite(element.duration) ? element.duration : 0;
    return { width: video?.videoWidth ?? 0, height: video?.videoHeight ?? 0, duration };
  } finally {
    element.removeAttribute("src");
    element.load();
    URL.revokeObjectURL(url);
  }
}
