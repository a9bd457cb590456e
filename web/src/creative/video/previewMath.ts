// Sizes and levels the live preview computes from the document.
import type { CreativeVideoDocument } from "../videoDocument";

export const PREVIEW_LONG_SIDE = 720;

export function previewSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PREVIEW_LONG_SIDE / Math.max(width, height));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** Music volume at `time`, with fades; audioDuration when known caps where it can play. */
export function musicVolumeAt(
  music: NonNullable<CreativeVideoDocument["music"]>,
  time: number,
  totalLength: number,
  audioDuration?: number,
): number {
  const limit = Math.min(totalLength, audioDuration ?? Infinity);
  let level = 1;
  if (music.fadeIn > 0) level = Math.min(level, time / music.fadeIn);
  if (music.fadeOut > 0) level = Math.min(level, Math.max(0, limit - time) / music.fadeOut);
  return music.volume * level;
}
