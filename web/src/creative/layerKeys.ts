// What a layer draws from outside (asset addresses) and which layers an AI composite covers:
// lookups the editors use to know when to rebuild a layer's object.
import { frameOrFallback } from "./frames";
import type { Element } from "../shared/design/schema";

export type UrlLookup = ReadonlyMap<string, string> | Record<string, string | undefined>;

export const urlOf = (urls: UrlLookup, id: string | undefined): string | undefined =>
  id === undefined ? undefined : urls instanceof Map ? urls.get(id) : (urls as Record<string, string | undefined>)[id];

/** The address or addresses a layer draws, "|"-joined; empty when it draws none. */
export function layerAssetKey(layer: Element, urls: UrlLookup): string {
  const at = (id: string | undefined) => urlOf(urls, id) ?? "";
  switch (layer.type) {
    case "image":
    case "video":
      return at(layer.assetId);
    case "deviceFrame":
      return [frameOrFallback(layer.frameAssetId).assetUrl, at(layer.screenshotAssetId), at(layer.screenVideoAssetId)].join("|");
    case "scene3d":
      return at(layer.renderAssetId);
    case "shader":
      return (layer.textures ?? []).map(at).join("|");
    case "particles":
      return layer.sprite === "image" ? at(layer.assetId) : "";
    default:
      return "";
  }
}

export const isAiComposite = (layer: Element): boolean => layer.type === "image" && layer.aiComposite !== undefined;

/** The layers an AI enhance step paints: visible ones, text left out unless it is baked in. */
export function aiPaintedLayers(elements: readonly Element[], mode: "editable-text" | "baked-text"): Element[] {
  return elements.filter((e) => !e.hidden && (mode === "baked-text" || e.type !== "richText"));
}

/** Where the composite goes: before the first text layer, or at the end. */
export function aiCompositeIndex(elements: readonly Element[], mode: "editable-text" | "baked-text"): number {
  const firstText = elements.findIndex((e) => e.type === "richText");
  return mode === "baked-text" || firstText < 0 ? elements.length : firstText;
}
