// Fits a project picture into one of the Google Ads image formats: the whole picture over a
// blurred, darkened fill of itself, encoded as JPEG under the 5 MB limit.
import type { GoogleAdsImageInput } from "../../native/types/ads";
import type { MarketingAsset } from "../records";
import { gaussianBlur } from "./boxBlur";
import { formatOf, type ImageFormat } from "./googleAds";

export const MAX_IMAGE_BYTES = 5_242_880;
const BLUR_PX = 42;
const MARGIN = 64;
const FILL_ALPHA = 0.88;
const SHADE = "rgba(15, 23, 42, 0.18)";
const FOREGROUND = 0.92;
/** JPEG qualities in hundredths, tried in turn while the result stays too large. */
export const QUALITY_STEPS = [92, 84, 76, 68, 60];

let filterSupport: boolean | null = null;

/**
 * Whether the canvas blurs through `filter`. Some webviews keep the property without drawing
 * with it, so the test draws one opaque pixel blurred and looks for it beside itself.
 */
export function canvasFilterBlurs(): boolean {
  if (filterSupport !== null) return filterSupport;
  filterSupport = false;
  try {
    const canvas = document.createElement("canvas");
    canvas.width = 9;
    canvas.height = 9;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (ctx && "filter" in ctx) {
      ctx.filter = "blur(2px)";
      ctx.fillStyle = "#000";
      ctx.fillRect(4, 4, 1, 1);
      filterSupport = ctx.getImageData(1, 4, 1, 1).data[3]! > 0;
    }
  } catch {
    filterSupport = false;
  }
  return filterSupport;
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Could not load a selected campaign image"));
    image.src = url;
  });
}

type Draw = (ctx: CanvasRenderingContext2D) => void;

/** Draws the cover-scaled picture blurred, with the canvas filter or with our own blur. */
export function drawBlurredFill(ctx: CanvasRenderingContext2D, draw: Draw, width: number, height: number, useFilter: boolean) {
  ctx.save();
  ctx.globalAlpha = FILL_ALPHA;
  if (useFilter) {
    ctx.filter = `blur(${BLUR_PX}px)`;
    draw(ctx);
  } else {
    // Blurred with the margin around it, as the filter sees the picture beyond the canvas edge.
    const off = document.createElement("canvas");
    off.width = width + 2 * MARGIN;
    off.height = height + 2 * MARGIN;
    const offCtx = off.getContext("2d", { willReadFrequently: true });
    if (!offCtx) throw new Error("Could not create the Google Ads image canvas");
    offCtx.translate(MARGIN, MARGIN);
    draw(offCtx);
    const pixels = offCtx.getImageData(0, 0, off.width, off.height);
    gaussianBlur(pixels.data, off.width, off.height, BLUR_PX);
    offCtx.putImageData(pixels, 0, 0);
    ctx.drawImage(off, MARGIN, MARGIN, width, height, 0, 0, width, height);
  }
  ctx.restore();
}

/** Bytes behind a base64 text. */
export function base64Bytes(base64: string): number {
  const padding = base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0;
  return (base64.length / 4) * 3 - padding;
}

/**
 * Encodes at falling qualities until the JPEG fits `maxBytes`; gives the base64 of the result.
 * `encode` answers a data address or null when the encoder fails.
 */
export function encodeUnderLimit(encode: (quality: number) => string | null, tooLarge: string, maxBytes = MAX_IMAGE_BYTES): string {
  for (const step of QUALITY_STEPS) {
    const url = encode(step / 100);
    if (!url || !url.startsWith("data:image/jpeg")) throw new Error("Could not export campaign image");
    const comma = url.indexOf(",");
    if (comma < 0) throw new Error("Could not encode campaign image");
    const base64 = url.slice(comma + 1);
    if (base64Bytes(base64) <= maxBytes) return base64;
  }
  throw new Error(tooLarge);
}

export interface PrepareOptions {
  /** Forces our own blur (true) or the canvas filter (false); detected when left out. */
  ownBlur?: boolean;
  maxBytes?: number;
}

/** The picture fitted to the format as the image input of a campaign. */
export async function prepareCampaignImage(asset: MarketingAsset, formatKey: ImageFormat, options: PrepareOptions = {}): Promise<GoogleAdsImageInput> {
  const format = formatOf(formatKey);
  const image = await loadImage(asset.url);
  const { width, height } = format;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("Could not create the Google Ads image canvas");
  const iw = image.naturalWidth || image.width;
  const ih = image.naturalHeight || image.height;

  const cover = Math.max((width + 2 * MARGIN) / iw, (height + 2 * MARGIN) / ih);
  const cw = iw * cover;
  const ch = ih * cover;
  const useFilter = options.ownBlur === undefined ? canvasFilterBlurs() : !options.ownBlur;
  drawBlurredFill(ctx, (c) => c.drawImage(image, (width - cw) / 2, (height - ch) / 2, cw, ch), width, height, useFilter);

  ctx.fillStyle = SHADE;
  ctx.fillRect(0, 0, width, height);

  const fit = Math.min((FOREGROUND * width) / iw, (FOREGROUND * height) / ih);
  const fw = iw * fit;
  const fh = ih * fit;
  ctx.drawImage(image, (width - fw) / 2, (height - fh) / 2, fw, fh);

  const dataBase64 = encodeUnderLimit(
    (quality) => {
      try {
        return canvas.toDataURL("image/jpeg", quality);
      } catch {
        return null;
      }
    },
    `${asset.name} could not be exported below the Google Ads 5 MB limit`,
    options.maxBytes,
  );
  return {
    assetId: asset.assetId,
    name: `${asset.name} ${format.label}`.slice(0, 128),
    mimeType: "image/jpeg",
    dataBase64,
    width,
    height,
  };
}
