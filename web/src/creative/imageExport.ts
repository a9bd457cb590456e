// What happens around a still render: exact resizing, white flattening, the PNG
// resolution tag, bytes for the native side and store graphics saved as assets.
import type { Artboard } from "../shared/design/schema";
import { uploadToStorage, type StorageFunctions, type UploadDeps } from "../uploads/r2Uploads";
import { isAppleCreativeTarget, targetOrFallback } from "../shared/design/targets";

export const EXPORT_DPI = 144;
export const JPEG_EXPORT_QUALITY = 0.95;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export function pixelsPerMetre(dpi: number): number {
  return Math.round(dpi / 0.0254);
}

export function physChunk(dpi: number): Uint8Array {
  const chunk = new Uint8Array(21);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  const ppm = pixelsPerMetre(dpi);
  view.setUint32(8, ppm);
  view.setUint32(12, ppm);
  chunk[16] = 1;
  view.setUint32(17, crc32(chunk.subarray(4, 17)));
  return chunk;
}

/** The PNG with exactly one resolution chunk, right after the header chunk. */
export function setPngResolution(png: Uint8Array, dpi: number): Uint8Array {
  const pieces: Uint8Array[] = [png.subarray(0, 8)];
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let offset = 8;
  let placed = false;
  while (png.length - offset >= 8) {
    const length = view.getUint32(offset);
    const type = String.fromCharCode(...png.subarray(offset + 4, offset + 8));
    const end = Math.min(png.length, offset + 12 + length);
    if (type !== "pHYs") pieces.push(png.subarray(offset, end));
    if (type === "IHDR" && !placed) {
      pieces.push(physChunk(dpi));
      placed = true;
    }
    offset = end;
  }
  const out = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
  return btoa(text);
}

/** Sizes a picture passes through: halvings while both sides exceed twice the target, then the target. */
export function downscaleSteps(width: number, height: number, toWidth: number, toHeight: number): { width: number; height: number }[] {
  const steps: { width: number; height: number }[] = [];
  let w = width;
  let h = height;
  while (w > 2 * toWidth && h > 2 * toHeight) {
    w = Math.max(toWidth, Math.round(w / 2));
    h = Math.max(toHeight, Math.round(h / 2));
    steps.push({ width: w, height: h });
  }
  steps.push({ width: toWidth, height: toHeight });
  return steps;
}

export function shrunkSize(width: number, height: number, longestSide: number): { width: number; height: number; scale: number } {
  const scale = Math.min(1, longestSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scale };
}

type Drawable = CanvasImageSource & { width: number; height: number };

export function canvas2d(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("Canvas 2D context is unavailable");
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  return { canvas, ctx };
}

export function encodeCanvasPng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("Could not encode PNG"))), "image/png"),
  );
}

export function fileToDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error("Could not encode image"));
    reader.readAsDataURL(file);
  });
}

export async function exactDownscale(picture: Drawable, width: number, height: number): Promise<Blob> {
  let current: Drawable = picture;
  for (const step of downscaleSteps(picture.width, picture.height, width, height)) {
    const { canvas, ctx } = canvas2d(step.width, step.height);
    ctx.drawImage(current, 0, 0, step.width, step.height);
    current = canvas;
  }
  return encodeCanvasPng(current as HTMLCanvasElement);
}

export async function flattenOntoWhite(picture: Drawable): Promise<Blob> {
  const { canvas, ctx } = canvas2d(picture.width, picture.height);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(picture, 0, 0);
  return encodeCanvasPng(canvas);
}

export async function shrinkToLongestSide(file: Blob, longestSide: number): Promise<Blob> {
  const bitmap = await createImageBitmap(file);
  try {
    const size = shrunkSize(bitmap.width, bitmap.height, longestSide);
    if (size.scale < 1) return await exactDownscale(bitmap, size.width, size.height);
    const { canvas, ctx } = canvas2d(bitmap.width, bitmap.height);
    ctx.drawImage(bitmap, 0, 0);
    return await encodeCanvasPng(canvas);
  } finally {
    bitmap.close();
  }
}

export function storeGraphicFileName(target: string, locale: string): string {
  return isAppleCreativeTarget(target) ? `${target}-${locale}.png` : `feature-graphic-${locale}.png`;
}

export function storeGraphicDisplayType(target: string): string {
  return isAppleCreativeTarget(target) ? targetOrFallback(target).slot : "PLAY_FEATURE_GRAPHIC";
}

export interface StoreGraphicClient extends StorageFunctions {
  /** The backend mutation "assets:register"; answers the new asset id. */
  register(args: Record<string, unknown>): Promise<string>;
}

/**
 * Renders the artboard as an opaque PNG (by `renderOpaquePng`), uploads it as rendered and registers
 * it as a project asset.
 */
export async function saveStoreGraphic(
  client: StoreGraphicClient,
  input: { projectId: string; target: string; locale: string; artboard: Artboard },
  renderOpaquePng: (artboard: Artboard) => Promise<Blob>,
  deps: UploadDeps = {},
): Promise<{ assetId: string; fileName: string; checksum: string }> {
  const body = await renderOpaquePng(input.artboard);
  const fileName = storeGraphicFileName(input.target, input.locale);
  const stored = await uploadToStorage(
    client,
    { projectId: input.projectId, fileName, mimeType: "image/png", body, optimize: false },
    deps,
  );
  const assetId = await client.register({
    projectId: input.projectId,
    objectKey: stored.objectKey,
    kind: "image",
    locale: input.locale,
    displayType: storeGraphicDisplayType(input.target),
    mimeType: stored.mimeType,
    size: stored.size,
    fileName: stored.fileName,
    width: input.artboard.width,
    height: input.artboard.height,
    checksum: stored.checksum,
  });
  return { assetId, fileName: stored.fileName, checksum: stored.checksum };
}

/** Names of the installer background files for one language. */
export function installerBackgroundNames(locale: string, severalLanguages: boolean): { normal: string; retina: string } {
  const suffix = severalLanguages ? `-${locale}` : "";
  return { normal: `background${suffix}.png`, retina: `background@2x${suffix}.png` };
}
