import { shrunkSize } from "../creative/public";
import { loadDrawableImage, type ImageLoader } from "./imageLoading";

export type IconStyle = "store" | "square" | "mac";

/** A canvas with high-quality smoothing; fails with `message` when there is no 2D context. */
export function drawingSurface(width: number, height: number, message: string): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error(message);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  return { canvas, ctx };
}

function toPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob((b) => resolve(b), "image/png"));
}

/** The rectangle of the "mac" style: 824/1024 of the side, raised a little above the centre. */
export function macIconBox(size: number): { x: number; y: number; side: number; radius: number } {
  const side = (size * 824) / 1024;
  const margin = (size - side) / 2;
  return { x: margin, y: margin * 0.9, side, radius: side * 0.225 };
}

function roundedRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number): void {
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, r);
  ctx.closePath();
}

/** Draws the picture at `url` as an app icon of size × size in one of the three styles. */
export async function renderIcon(url: string, size = 1024, style: IconStyle = "store", load?: ImageLoader): Promise<Blob> {
  const image = await loadDrawableImage(url, load);
  const { canvas, ctx } = drawingSurface(size, size, "Could not create icon canvas");
  if (style === "store") {
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, size, size);
    ctx.drawImage(image, 0, 0, size, size);
  } else if (style === "square") {
    ctx.drawImage(image, 0, 0, size, size);
  } else {
    const box = macIconBox(size);
    ctx.save();
    ctx.shadowColor = "rgba(0, 0, 0, 0.3)";
    ctx.shadowBlur = size * 0.02;
    ctx.shadowOffsetY = size * 0.01;
    ctx.fillStyle = "#ffffff";
    roundedRect(ctx, box.x, box.y, box.side, box.side, box.radius);
    ctx.fill();
    ctx.restore();
    ctx.save();
    roundedRect(ctx, box.x, box.y, box.side, box.side, box.radius);
    ctx.clip();
    ctx.drawImage(image, box.x, box.y, box.side, box.side);
    ctx.restore();
  }
  const png = await toPng(canvas);
  if (!png) throw new Error("Could not export icon");
  return png;
}

/** Draws a picture (an address or a file) at most 1024 pixels on its longer side, as PNG. */
export async function downscaleImage(source: string | Blob, load?: ImageLoader): Promise<Blob> {
  const url = typeof source === "string" ? source : URL.createObjectURL(source);
  try {
    let image: HTMLImageElement;
    try {
      image = await loadDrawableImage(url, load);
    } catch {
      throw new Error("Could not read the reference image");
    }
    const { width, height } = shrunkSize(image.naturalWidth || image.width || 1, image.naturalHeight || image.height || 1, 1024);
    const { canvas, ctx } = drawingSurface(width, height, "Could not export the image");
    ctx.drawImage(image, 0, 0, width, height);
    const png = await toPng(canvas);
    if (!png) throw new Error("Could not export the image");
    return png;
  } finally {
    if (typeof source !== "string") URL.revokeObjectURL(url);
  }
}

/** A picture file fitted into a transparent 256 × 256 PNG, centred (natural size 0 counts as 256). */
export async function projectIconPng(file: Blob, load?: ImageLoader): Promise<Blob> {
  const url = URL.createObjectURL(file);
  try {
    const image = await loadDrawableImage(url, load).catch(() => {
      throw new Error("Could not read this image");
    });
    const surface = drawingSurface(256, 256, "Could not read this image");
    const w = image.naturalWidth || 256;
    const h = image.naturalHeight || 256;
    const scale = Math.min(256 / w, 256 / h);
    const dw = w * scale;
    const dh = h * scale;
    surface.ctx.drawImage(image, (256 - dw) / 2, (256 - dh) / 2, dw, dh);
    const png = await toPng(surface.canvas);
    if (!png) throw new Error("Could not read this image");
    return png;
  } finally {
    URL.revokeObjectURL(url);
  }
}
