// Uploading pictures and videos into a section of the website: what is accepted, and a batch
// that stops at the first refusal while keeping what went up before it.
import { DESIGNER_MESSAGES, pictureTooLarge } from "../creative/public";
import { failureMessage } from "../errors/failure";
import type { MediaProperties } from "../shared/media/mediaImport";
import type { ProjectAsset } from "./siteImages";

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp"];
export const VIDEO_TYPES = ["video/mp4", "video/quicktime", "video/webm"];
export const UPLOAD_ACCEPT = [...IMAGE_TYPES, ...VIDEO_TYPES].join(",");
export const MAX_IMAGE_BYTES = 20 * 1024 * 1024;
export const MAX_VIDEO_BYTES = 100 * 1024 * 1024;
export const VIDEO_REFUSED = "Choose an MP4, MOV or WebM video up to 100 MB.";
export const IMAGE_REFUSED = "Choose a PNG, JPEG or WebP image up to 20 MB.";
export const IMAGE_UNOPENABLE = "The image could not be opened.";

export interface SiteUploadDeps {
  imageSize: (file: File) => Promise<{ width: number; height: number }>;
  videoProperties: (file: File) => Promise<MediaProperties>;
  /** Stores the image and registers it; answers the new asset id. */
  uploadImage: (
    file: File,
    size: { width: number; height: number },
  ) => Promise<string>;
  uploadVideo: (file: File, properties: MediaProperties) => Promise<string>;
}

export interface UploadBatch {
  added: ProjectAsset[];
  error: string | null;
}

async function uploadOne(
  file: File,
  deps: SiteUploadDeps,
): Promise<ProjectAsset> {
  if (VIDEO_TYPES.includes(file.type)) {
    if (file.size <= 0 || file.size > MAX_VIDEO_BYTES)
      throw new Error(VIDEO_REFUSED);
    let properties: MediaProperties;
    try {
      properties = await deps.videoProperties(file);
    } catch {
      throw new Error(VIDEO_REFUSED);
    }
    const assetId = await deps.uploadVideo(file, properties);
    return {
      assetId,
      kind: "video",
      width: properties.width || null,
      height: properties.height || null,
    };
  }
  if (
    !IMAGE_TYPES.includes(file.type) ||
    file.size <= 0 ||
    file.size > MAX_IMAGE_BYTES
  )
    throw new Error(IMAGE_REFUSED);
  let size: { width: number; height: number };
  try {
    size = await deps.imageSize(file);
  } catch {
    throw new Error(IMAGE_UNOPENABLE);
  }
  if (!size.width || !size.height) throw new Error(IMAGE_UNOPENABLE);
  if (pictureTooLarge(size.width, size.height))
    throw new Error(
      DESIGNER_MESSAGES.imageTooLarge.replace("<file name>", file.name),
    );
  const assetId = await deps.uploadImage(file, size);
  return { assetId, kind: "image", width: size.width, height: size.height };
}

/** Uploads as many files as there is room for, one after another, stopping at the first failure. */
export async function uploadSiteFiles(
  files: readonly File[],
  room: number,
  deps: SiteUploadDeps,
): Promise<UploadBatch> {
  const added: ProjectAsset[] = [];
  for (const file of files.slice(0, Math.max(0, room))) {
    try {
      added.push(await uploadOne(file, deps));
    } catch (error) {
      return {
        added,
        error: failureMessage(error),
      };
    }
  }
  return { added, error: null };
}
