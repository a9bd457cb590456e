import type { CreativeVideoDocument, VideoScene } from "../videoDocument";
import { newVideoDocument, type MediaItem } from "./editorDocument";

export function scene(id: string, extra: Partial<VideoScene> = {}): VideoScene {
  return { id, assetId: `m-${id}`, kind: "image", duration: 5, trimStart: 0, motion: "none", transition: "fade", text: {}, volume: 0, ...extra };
}

/** A Google Play video with the given scenes. */
export function film(scenes: VideoScene[], extra: Partial<CreativeVideoDocument> = {}): CreativeVideoDocument {
  return { ...newVideoDocument("play"), scenes, ...extra };
}

export const item = (id: string, extra: Partial<MediaItem> = {}): MediaItem => ({
  _id: id,
  kind: "image",
  url: `https://media.test/${id}`,
  fileName: `${id}.png`,
  mimeType: "image/png",
  ...extra,
});
