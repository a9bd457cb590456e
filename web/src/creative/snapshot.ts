// Pictures of canvas objects (what the agent tools and the editors' thumbnails show) and pictures cut to
// their visible pixels.
import type { FabricObject } from "fabric";
import { canvas2d, encodeCanvasPng, shrunkSize } from "./imageExport";

export const SNAPSHOT_MAX_SIDE = 3072;

type Rect = { x: number; y: number; width: number; height: number };

/** The bounding box of the pixels whose alpha is not 0; the whole picture when all are transparent. */
export function opaqueBounds(rgba: ArrayLike<number>, width: number, height: number): Rect {
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3] === 0) continue;
      x0 = Math.min(x0, x);
      x1 = Math.max(x1, x);
      y0 = Math.min(y0, y);
      y1 = Math.max(y1, y);
    }
  }
  return x1 < 0 ? { x: 0, y: 0, width, height } : { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

/** A picture cut to its pixels that are not fully transparent, as PNG; null when none is visible. */
export async function trimTransparentEdges(picture: Blob): Promise<Blob | null> {
  const bitmap = await createImageBitmap(picture);
  const { canvas: whole, ctx: wholeCtx } = canvas2d(bitmap.width, bitmap.height);
  wholeCtx.drawImage(bitmap, 0, 0);
  bitmap.close();
  const rgba = wholeCtx.getImageData(0, 0, whole.width, whole.height).data;
  if (!rgba.some((value, i) => i % 4 === 3 && value !== 0)) return null;
  const box = opaqueBounds(rgba, whole.width, whole.height);
  const { canvas, ctx } = canvas2d(box.width, box.height);
  ctx.drawImage(whole, box.x, box.y, box.width, box.height, 0, 0, box.width, box.height);
  return encodeCanvasPng(canvas);
}

/** The object drawn at its own size, optionally cut to its visible pixels, at most maxSide long, on white. */
export async function snapshotObject(object: FabricObject, options: { trimTransparent?: boolean; maxSide?: number } = {}): Promise<Blob> {
  const drawn = object.toCanvasElement({ enableRetinaScaling: false });
  const width = Math.max(1, drawn.width);
  const height = Math.max(1, drawn.height);
  let box: Rect = { x: 0, y: 0, width, height };
  if (options.trimTransparent) {
    const ctx = drawn.getContext("2d");
    if (!ctx) throw new Error("Canvas 2D context is unavailable");
    box = opaqueBounds(ctx.getImageData(0, 0, width, height).data, width, height);
  }
  const size = shrunkSize(box.width, box.height, options.maxSide ?? SNAPSHOT_MAX_SIDE);
  const { canvas, ctx } = canvas2d(size.width, size.height);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.drawImage(drawn, box.x, box.y, box.width, box.height, 0, 0, size.width, size.height);
  return encodeCanvasPng(canvas);
}
