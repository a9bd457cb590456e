// The images pulled from the stores, as the assets panel's store view groups them.
import { appStoreLocaleName, playLocaleName } from "../../../shared/stores/storeLocales";
import type { EditorAsset } from "./assetRules";

export interface StoreImage extends EditorAsset {
  origin?: string;
  order?: number;
  locale?: string;
}

export interface StoreGroup {
  title: string;
  images: StoreImage[];
}

/** Store images with a URL, in store order, grouped per store and language. */
export function storeGroups(assets: readonly StoreImage[]): StoreGroup[] {
  const groups = new Map<string, StoreImage[]>();
  const pulled = assets.filter((a) => (a.origin === "asc" || a.origin === "play") && a.url).sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  for (const image of pulled) {
    const locale = image.locale ?? "";
    const title = image.origin === "asc" ? `App Store · ${appStoreLocaleName(locale)}` : `Google Play · ${playLocaleName(locale)}`;
    groups.set(title, [...(groups.get(title) ?? []), image]);
  }
  return [...groups].map(([title, images]) => ({ title, images }));
}

/** A store screenshot stays a screenshot; anything else counts as an image. */
export const storeKindOf = (image: StoreImage): "screenshot" | "image" => (image.kind === "screenshot" ? "screenshot" : "image");
