// What an AI image edit starts from: a listed project asset, or the feature graphic for a banner
// design; and the layer the banner design becomes.
import { artboardInLanguage, isLibraryAssetId, randomId } from "../document";
import type { EditorAsset } from "./panels/assetRules";
import type { EditSource } from "./EditWithAiDialog";
import { renderStill, type UrlLookup } from "../artboardRenderer";
import type { Artboard, Element } from "../../shared/design/schema";



/** The project asset an "asset:<id>[:<element>]" edit works on, or null when it is not listed. */
export function editSource(target: string, assets: readonly EditorAsset[]): EditSource | null {
  const asset = assets.find((a) => a.assetId === target.split(":")[1]);
  if (!asset?.url || !asset.width || !asset.height) return null;
  const url = asset.url;
  return { picture: async () => url, preview: url, width: asset.width, height: asset.height, fileName: asset.fileName ?? "image.png", kind: asset.kind ?? "image" };
}

/** The feature graphic as the banner design starts from: the artboard on a neutral grey. */
export function bannerSource(artboard: Artboard, locale: string, primary: string, urls: UrlLookup): EditSource {
  return {
    picture: () => renderStill({ ...artboardInLanguage(artboard, locale, primary), background: { kind: "solid", color: "#8b919a" } }, urls),
    preview: null,
    width: artboard.width,
    height: artboard.height,
    fileName: "feature-graphic.png",
    kind: "image",
  };
}

/** The generated banner design over the whole artboard. */
export function aiDesignLayer(artboard: Artboard, assetId: string): Element {
  return {
    id: randomId(),
    name: "AI design",
    type: "image",
    transform: { x: 0, y: 0, width: artboard.width, height: artboard.height, rotation: 0, opacity: 1 },
    locked: false,
    hidden: false,
    assetId,
    fit: "cover",
    cornerRadius: 0,
  };
}

/** The AI edit of an image or mockup showing a project asset ("asset:<asset>:<element>"), else null. */
export function aiEditOf(element: Element | undefined, assets: readonly EditorAsset[] | undefined): string | null {
  const assetId = element?.type === "image" ? element.assetId : element?.type === "deviceFrame" ? element.screenshotAssetId : undefined;
  return element && assetId && isLibraryAssetId(assetId) && assets?.some((a) => a.assetId === assetId) ? `asset:${assetId}:${element.id}` : null;
}
