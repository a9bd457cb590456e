// Pictures for the store previews: a Google Play target's designed screenshots, and the
// artwork of a placement (feature graphic, App Store header or search art).
import { renderStill, type UrlLookup } from "./artboardRenderer";
import { artboardInLanguage } from "./document";
import type { Artboard } from "../shared/design/schema";

export const PREVIEW_SHOT_HEIGHT = 416;
export const PREVIEW_SHOT_COUNT = 8;

/** The size a screenshot is previewed at: 416 pixels high, the width in proportion (at least 1). */
export function previewShotSize(artboard: Pick<Artboard, "width" | "height">): { width: number; height: number } {
  return { width: Math.max(1, Math.round((PREVIEW_SHOT_HEIGHT * artboard.width) / artboard.height)), height: PREVIEW_SHOT_HEIGHT };
}

/** The first eight artboards in the language, rendered one after another at the preview height. */
export async function renderPreviewShots(artboards: readonly Artboard[], language: string, primary: string, urls: UrlLookup): Promise<Blob[]> {
  const shots: Blob[] = [];
  for (const artboard of artboards.slice(0, PREVIEW_SHOT_COUNT)) {
    shots.push(await renderStill(artboardInLanguage(artboard, language, primary), urls, { size: previewShotSize(artboard) }));
  }
  return shots;
}

/** A placement's artwork as the store would show it, in the language. */
export function renderPlacementPreview(artboard: Artboard, language: string, primary: string, urls: UrlLookup): Promise<Blob> {
  return renderStill(artboardInLanguage(artboard, language, primary), urls);
}
