// Pictures of designs for agents: previews cut to a region, stills of motion laid out on a contact
// sheet, and the export files, all drawn by the designer's renderers.
import { ArtboardFrameRenderer, renderStill, type StillOptions, type UrlLookup } from "../../creative/publicRendering";
import { canvas2d } from "../../creative/public";
import { layerPlacement } from "../../creative/publicDocuments";
import type { Artboard } from "../../shared/design/schema";

export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** How a picture is drawn: the whole artboard at `width` × `height`, and the part of it to keep. */
export interface PictureGeometry {
  width: number;
  height: number;
  /** The clamped region in drawn pixels and the size of its own canvas. */
  cut?: { x: number; y: number; width: number; height: number; outWidth: number; outHeight: number };
}

const GAP = 12;
const BAND = 28;
const SHEET_BACKGROUND = "#f1f5f9";
const LABEL_FONT = "600 16px system-ui";
const LABEL_COLOUR = "#0f172a";

/** The region kept inside the artboard: x and y clamped to it, the size to what is left. */
export function clampRegion(width: number, height: number, region: Region): Region {
  const x = Math.min(Math.max(region.x, 0), width - 1);
  const y = Math.min(Math.max(region.y, 0), height - 1);
  return { x, y, width: Math.min(region.width, width - x), height: Math.min(region.height, height - y) };
}

/** The artboard drawn so that the longest side of the region (or artboard) is at most `side`. */
export function pictureGeometry(artboard: { width: number; height: number }, side: number, region?: Region): PictureGeometry {
  const kept = region ? clampRegion(artboard.width, artboard.height, region) : undefined;
  const scale = Math.min(1, side / Math.max(kept?.width ?? artboard.width, kept?.height ?? artboard.height));
  const geometry: PictureGeometry = { width: Math.round(artboard.width * scale), height: Math.round(artboard.height * scale) };
  if (kept)
    geometry.cut = {
      x: kept.x * scale,
      y: kept.y * scale,
      width: kept.width * scale,
      height: kept.height * scale,
      outWidth: Math.max(1, Math.round(kept.width * scale)),
      outHeight: Math.max(1, Math.round(kept.height * scale)),
    };
  return geometry;
}

/** Columns of a contact sheet: at most 3 for wide pictures, 4 for tall ones. */
export const sheetColumns = (count: number, wide: boolean) => Math.max(1, Math.min(count, wide ? 3 : 4));

/** The size of a sheet of `count` stills of w × h in `columns` columns. */
export function sheetSize(count: number, columns: number, w: number, h: number): { width: number; height: number } {
  const rows = Math.ceil(count / columns);
  return { width: columns * w + (columns + 1) * GAP, height: rows * (h + BAND) + (rows + 1) * GAP };
}

function encodePng(canvas: HTMLCanvasElement, failure: string): Promise<Blob> {
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(failure))), "image/png"));
}

function cutOut(source: CanvasImageSource, cut: NonNullable<PictureGeometry["cut"]>): HTMLCanvasElement {
  const { canvas, ctx } = canvas2d(cut.outWidth, cut.outHeight);
  ctx.drawImage(source, cut.x, cut.y, cut.width, cut.height, 0, 0, cut.outWidth, cut.outHeight);
  return canvas;
}

/**
 * Lays the stills out in cells: each cell's top holds the 28-pixel label band, the still sits below
 * it, so every label stays on the sheet and the sheet's height fits the cells exactly.
 */
export function drawContactSheet(stills: readonly CanvasImageSource[], labels: readonly string[], columns: number, w: number, h: number): HTMLCanvasElement {
  const size = sheetSize(stills.length, columns, w, h);
  const { canvas, ctx } = canvas2d(size.width, size.height);
  ctx.fillStyle = SHEET_BACKGROUND;
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.font = LABEL_FONT;
  ctx.fillStyle = LABEL_COLOUR;
  ctx.textBaseline = "middle";
  stills.forEach((still, i) => {
    const x = GAP + (i % columns) * (w + GAP);
    const y = GAP + Math.floor(i / columns) * (h + BAND + GAP);
    ctx.fillText(labels[i] ?? "", x, y + BAND / 2);
    ctx.drawImage(still, x, y + BAND, w, h);
  });
  return canvas;
}

/** The contact sheet as PNG. */
export function contactSheetPng(stills: readonly CanvasImageSource[], labels: readonly string[], columns: number, w: number, h: number): Promise<Blob> {
  return encodePng(drawContactSheet(stills, labels, columns, w, h), "Preview failed");
}

/** The artboard as PNG at the geometry's size, cut to its region when it has one. */
export async function previewPicture(artboard: Artboard, urls: UrlLookup, geometry: PictureGeometry): Promise<Blob> {
  const whole = await renderStill(artboard, urls, { format: "png", size: { width: geometry.width, height: geometry.height } });
  if (!geometry.cut) return whole;
  const bitmap = await createImageBitmap(whole);
  try {
    return await encodePng(cutOut(bitmap, geometry.cut), "Render failed");
  } finally {
    bitmap.close();
  }
}

/** Stills of the artboard's motion at the times, each cut to the region, on a contact sheet. */
export async function motionSheet(artboard: Artboard, urls: UrlLookup, times: readonly number[], geometry: PictureGeometry, columns: number): Promise<Blob> {
  const renderer = await ArtboardFrameRenderer.create(artboard, urls, { width: geometry.width, height: geometry.height }, { allowMissing: true });
  try {
    const stills = times.map((t) => {
      const frame = renderer.render(t, layerPlacement);
      if (geometry.cut) return cutOut(frame, geometry.cut);
      const { canvas, ctx } = canvas2d(geometry.width, geometry.height);
      ctx.drawImage(frame, 0, 0);
      return canvas;
    });
    const w = geometry.cut?.outWidth ?? geometry.width;
    const h = geometry.cut?.outHeight ?? geometry.height;
    return await contactSheetPng(stills, times.map((t) => `${t.toFixed(1)} s`), columns, w, h);
  } finally {
    renderer.dispose();
  }
}

/** The renders the preview and export tools use; tests of the tools' rules pass their own. */
export interface DesignRenders {
  preview(artboard: Artboard, urls: UrlLookup, geometry: PictureGeometry): Promise<Blob>;
  motion(artboard: Artboard, urls: UrlLookup, times: readonly number[], geometry: PictureGeometry, columns: number): Promise<Blob>;
  file(artboard: Artboard, urls: UrlLookup, options: StillOptions): Promise<Blob>;
}

export const designRenders: DesignRenders = { preview: previewPicture, motion: motionSheet, file: renderStill };
