import { pageFileUrl } from "../uploads/pageFiles";

/** The address of a stored file, by its object key. */
export type FileUrl = (objectKey: string) => string;

/**
 * Signed addresses in an object store for an in-memory backend whose files must be real: the
 * page PUTs each upload to its upload address, and whoever reads a file (the native side
 * publishing a rendered screenshot, say) fetches it from its file address, as in production.
 */
export interface ObjectStorage {
  uploadUrl: FileUrl;
  fileUrl: FileUrl;
}

const SIGNED = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=test%2Fauto%2Fs3%2Faws4_request&X-Amz-Expires=3600&X-Amz-SignedHeaders=host";

/** Object storage under `base` (an https address: host and bucket); null for anything else. */
export function objectStorageAt(base: unknown): ObjectStorage | null {
  if (typeof base !== "string") return null;
  try {
    if (new URL(base).protocol !== "https:") return null;
  } catch {
    return null;
  }
  const root = base.replace(/\/+$/, "");
  const signed = (use: string) => (objectKey: string) =>
    `${root}/${objectKey.split("/").map(encodeURIComponent).join("/")}?${SIGNED}&X-Amz-Signature=${use}`;
  return { uploadUrl: signed("upload"), fileUrl: signed("read") };
}

/**
 * The file address of an object key: in the backend's object storage when it has one, else the
 * page's own copy of an upload that was not sent anywhere, else `otherwise`.
 */
export function storedAt(fileUrl: FileUrl | undefined, objectKey: unknown, otherwise: string): string {
  if (typeof objectKey !== "string" || objectKey === "") return otherwise;
  return fileUrl ? fileUrl(objectKey) : (pageFileUrl(objectKey) ?? otherwise);
}
