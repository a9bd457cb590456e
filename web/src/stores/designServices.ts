// What the store views use of the screenshot designer: the store's design targets, localized
// artboards and rendering. Views take it as a parameter so tests can stand in a renderer.
import type { Artboard } from "../shared/design/schema";
import { belongsToStore, findTarget, STORE_DEVICE_TARGET_IDS, type DesignTarget, type TargetStore } from "../shared/design/targets";
import { artboardInLanguage, artboardsHaveVariants } from "../creative/publicDocuments";

export interface DesignServices {
  /** The store's device targets (desktop ones excluded), in catalogue order. */
  storeTargets(store: TargetStore): DesignTarget[];
  /** The artboard as shown in `locale`, made from the design's own locale. */
  localize(artboard: Artboard, locale: string, designLocale: string): Artboard;
  /** Whether the artboards hold their own text or layout for `locale`. */
  hasLocaleContent(artboards: readonly Artboard[], locale: string, designLocale: string): boolean;
  /** The artboard as an opaque PNG, with the editor's assets by id. */
  renderPng(artboard: Artboard, assetUrls: Readonly<Record<string, string>>): Promise<Blob>;
}

export const designServices: DesignServices = {
  storeTargets: (store) =>
    STORE_DEVICE_TARGET_IDS.map((id) => findTarget(id)!).filter((t) => belongsToStore(t, store)),
  localize: (artboard, locale, designLocale) => artboardInLanguage(artboard, locale, designLocale),
  hasLocaleContent: (artboards, locale, designLocale) => artboardsHaveVariants(artboards, locale, designLocale),
  renderPng: async (artboard, assetUrls) => {
    // The renderer pulls in the canvas library: load it only when a publish renders.
    const { renderStill } = await import("../creative/publicRendering");
    return renderStill(artboard, assetUrls, { format: "png", opaque: true });
  },
};
