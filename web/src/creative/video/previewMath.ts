// Sizes and levels the live preview computes from the document.
import type { CreativeVideoDocument } from "../videoDocument";

export const PREVIEW_LONG_SIDE = 720;

export function previewSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PREVIEW_LONG_SIDE / Math.max(width, height));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The largest size of the given width-to-height ratio inside a room, in whole pixels. */
export function fitInside(room: { width: number; height: number }, ratio: number): { width: number; height: number } {
  if (!(room.width > 0 && room.height > 0 && ratio > 0)) return { width: 0, height: 0 };
  const width = Math.min(room.width, room.height * ratio);
  return { width: Math.floor(width), height: Math.floor(width / ratio) };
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
