import { hasNativeBridge } from "../native/bridge";
import { optimizeImage } from "../native/rawCommands";
import { browserCodec, type ImageCodec } from "./imageCodec";
import { keepPageFile } from "./pageFiles";

export interface UploadGrant {
  objectKey: string;
  uploadUrl?: string;
  headers: { contentType: string; cacheControl: string; contentDisposition?: string };
}

/** The backend actions "r2:createUpload" and "r2:completeUpload", as the caller binds them. */
export interface StorageFunctions {
  createUpload(args: { projectId: string; fileName: string; mimeType: string; size: number; checksum: string }): Promise<UploadGrant>;
  completeUpload(args: { projectId: string; objectKey: string; mimeType: string; size: number }): Promise<unknown>;
}

export interface UploadRequest {
  projectId: string;
  fileName: string;
  mimeType: string;
  body: Blob;
  optimize?: boolean;
  thumbnail?: boolean;
}

export interface StoredObject {
  objectKey: string;
  fileName: string;
  mimeType: string;
  size: number;
  checksum: string;
  thumbnail?: { objectKey: string; size: number };
}

export interface UploadDeps {
  codec?: ImageCodec;
  native?: boolean;
  optimizeNative?: (bytes: ArrayBuffer) => Promise<ArrayBuffer | null>;
  fetch?: typeof fetch;
}

export const THUMBNAIL_EDGE = 384;
export const THUMBNAIL_MIN_SOURCE_EDGE = 512;
export const THUMBNAIL_MAX_BYTES = 524_288;

const SVG = "image/svg+xml";

export function extensionFor(type: string): string {
  return type === "image/webp" ? "webp" : type === "image/jpeg" ? "jpg" : type === SVG ? "svg" : "png";
}

/** "image/webp" stays; any other type of a render is recorded as PNG. */
export function renderMimeType(type: string): string {
  return type === "image/webp" ? "image/webp" : "image/png";
}

const EXTENSION = /\.[^./]{1,8}$/;

export function withoutExtension(name: string): string {
  return name.replace(EXTENSION, "");
}

/** The name with its extension replaced by ".webp"; a name that would become empty keeps its text. */
export function webpName(name: string): string {
  const stem = withoutExtension(name);
  return `${stem === "" ? name : stem}.webp`;
}

/** The thumbnail's size for an image, or null when the image gets none. */
export function thumbnailSize(width: number, height: number): { width: number; height: number } | null {
  if (width <= 0 || height <= 0) return null;
  const longer = Math.max(width, height);
  if (longer <= THUMBNAIL_MIN_SOURCE_EDGE) return null;
  const scale = THUMBNAIL_EDGE / longer;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Lower-case hex SHA-256 of bytes; they are copied first, so bytes of another realm are taken too. */
export async function bytesSha256Hex(bytes: ArrayBuffer | Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", Uint8Array.from(new Uint8Array(bytes)));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function blobSha256Hex(blob: Blob): Promise<string> {
  return bytesSha256Hex(await blob.arrayBuffer());
}

/** The stored file's fields of the call that registers the asset: key, type, size, name, checksum, thumbnail. */
export function storedFileFields(stored: StoredObject) {
  const { objectKey, mimeType, size, fileName, checksum } = stored;
  return { objectKey, mimeType, size, fileName, checksum, ...thumbnailFields(stored) };
}

/** {thumbnailObjectKey, thumbnailSize} to spread into the call that registers the asset. */
export function thumbnailFields(stored: StoredObject): { thumbnailObjectKey?: string; thumbnailSize?: number } {
  return stored.thumbnail ? { thumbnailObjectKey: stored.thumbnail.objectKey, thumbnailSize: stored.thumbnail.size } : {};
}

async function optimize(body: Blob, type: string, deps: Required<Pick<UploadDeps, "codec" | "native" | "optimizeNative">>): Promise<Blob | null> {
  if (type === SVG || body.size === 0) return null;
  if (deps.native) {
    try {
      const answer = await deps.optimizeNative(await body.arrayBuffer());
      if (answer instanceof ArrayBuffer && answer.byteLength > 0 && answer.byteLength < body.size) {
        return new Blob([answer], { type: "image/webp" });
      }
    } catch {
      // Keep the given bytes.
    }
    return null;
  }
  try {
    const image = await deps.codec.decode(body);
    try {
      const drawn = image.draw(image.width, image.height);
      try {
        const out = await drawn.encode("image/webp", 0.92);
        return out && out.type === "image/webp" && out.size < body.size ? out : null;
      } finally {
        drawn.release();
      }
    } finally {
      image.release();
    }
  } catch {
    return null;
  }
}

async function makeThumbnail(body: Blob, type: string, codec: ImageCodec): Promise<Blob | null> {
  if (!type.startsWith("image/") || type === SVG || body.size === 0) return null;
  let image;
  try {
    image = await codec.decode(body);
  } catch {
    return null;
  }
  try {
    const size = thumbnailSize(image.width, image.height);
    if (!size) return null;
    const drawn = image.draw(size.width, size.height);
    try {
      let out = await drawn.encode("image/webp", 0.8);
      if (!out || out.type !== "image/webp") {
        out = drawn.hasTransparency() ? await drawn.encode("image/png") : await drawn.encode("image/jpeg", 0.85);
      }
      if (!out || !["image/webp", "image/jpeg", "image/png"].includes(out.type)) return null;
      if (out.size > THUMBNAIL_MAX_BYTES || out.size >= body.size) return null;
      return out;
    } finally {
      drawn.release();
    }
  } catch {
    return null;
  } finally {
    image.release();
  }
}

async function putObject(
  storage: StorageFunctions,
  projectId: string,
  fileName: string,
  mimeType: string,
  body: Blob,
  send: typeof fetch,
): Promise<StoredObject> {
  const checksum = await blobSha256Hex(body);
  const size = body.size;
  const grant = await storage.createUpload({ projectId, fileName, mimeType, size, checksum });
  const stored: StoredObject = { objectKey: grant.objectKey, fileName, mimeType, size, checksum };
  if (!grant.uploadUrl) {
    keepPageFile(grant.objectKey, body);
    return stored;
  }
  const headers: Record<string, string> = {
    "Content-Type": grant.headers.contentType,
    "Cache-Control": grant.headers.cacheControl,
  };
  if (grant.headers.contentDisposition) headers["Content-Disposition"] = grant.headers.contentDisposition;
  const response = await send(grant.uploadUrl, { method: "PUT", headers, body });
  if (!response.ok) throw new Error(`R2 upload failed (${response.status})`);
  await storage.completeUpload({ projectId, objectKey: grant.objectKey, mimeType, size });
  return stored;
}

/** Stores one file in object storage, optimised unless asked not to, with a thumbnail when asked. */
export async function uploadToStorage(storage: StorageFunctions, request: UploadRequest, deps: UploadDeps = {}): Promise<StoredObject> {
  const codec = deps.codec ?? browserCodec;
  const native = deps.native ?? hasNativeBridge();
  const send = deps.fetch ?? ((...args: Parameters<typeof fetch>) => fetch(...args));
  const optimizeNative = deps.optimizeNative ?? optimizeImage;

  let { fileName, mimeType } = request;
  let body = request.body;
  if (request.optimize !== false) {
    const optimised = await optimize(body, mimeType, { codec, native, optimizeNative });
    if (optimised) {
      body = optimised;
      mimeType = "image/webp";
      fileName = webpName(fileName);
    }
  }
  const stored = await putObject(storage, request.projectId, fileName, mimeType, body, send);
  if (!request.thumbnail) return stored;

  try {
    const thumb = await makeThumbnail(request.body, request.mimeType, codec);
    if (!thumb) return stored;
    const stem = withoutExtension(fileName) || "image";
    const put = await putObject(storage, request.projectId, `${stem}-thumb.${extensionFor(thumb.type)}`, thumb.type, thumb, send);
    return { ...stored, thumbnail: { objectKey: put.objectKey, size: put.size } };
  } catch (error) {
    console.warn("Thumbnail upload failed", error);
    return stored;
  }
}
