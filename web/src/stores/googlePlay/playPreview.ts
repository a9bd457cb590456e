// What the Google Play store preview shows from the editor: the images mirrored from Google Play
// (with the language's own feature graphic over the mirrored one) and the designs drawn anew.
import type { EditorAsset, PlayFeatureGraphic, TargetDesigns } from "../../backend/storeRecords";
import type { Artboard } from "../../shared/design/schema";
import type { PlayImage, PreviewRenderer } from "../../creatives/public";
import type { DesignServices } from "../designServices";

const IMAGE_TYPES: Readonly<Record<string, string>> = { PLAY_PHONE: "phoneScreenshots", PLAY_FEATURE_GRAPHIC: "featureGraphic" };

/** The Google Play image type of a mirrored asset's display type. */
export const playImageType = (displayType: string): string => IMAGE_TYPES[displayType] ?? displayType;

export function previewImages(assets: readonly EditorAsset[], graphics: readonly PlayFeatureGraphic[]): PlayImage[] {
  const own = new Map(graphics.filter((g) => g.url).map((g) => [g.locale, g.url!]));
  const mirrored = assets
    .filter((a) => a.origin === "play" && a.url && a.locale && a.displayType)
    .map((a) => ({ locale: a.locale!, imageType: playImageType(a.displayType!), url: a.url!, order: a.order ?? 0 }))
    .filter((i) => !(i.imageType === "featureGraphic" && own.has(i.locale)));
  return [...mirrored, ...[...own].map(([locale, url]) => ({ locale, imageType: "featureGraphic", url, order: 0 }))];
}

/** Draws the first design of each target, localized, with the project's assets by id. */
export function designPreviewRenderer(targetDesigns: readonly TargetDesigns[], design: DesignServices, assets: readonly EditorAsset[]): PreviewRenderer {
  const urls = Object.fromEntries(assets.filter((a) => a.url).map((a) => [a._id, a.url!]));
  const boards = (targetId: string) => {
    const found = targetDesigns.find((d) => d.target === targetId)?.designs[0];
    if (!found) return null;
    return { locale: found.locale, artboards: found.artboards.map((a) => a.document as unknown as Artboard).filter((a) => !a.excluded) };
  };
  return {
    artboards: (targetId) => boards(targetId)?.artboards.map((a) => ({ width: a.width, height: a.height })) ?? null,
    render: async (targetId, index, locale) => {
      const found = boards(targetId);
      const artboard = found?.artboards[index];
      if (!found || !artboard) throw new Error("This design has no such screen");
      return design.renderPng(design.localize(artboard, locale, found.locale), urls);
    },
  };
}
