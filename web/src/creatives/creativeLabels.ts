import type { AssetSpecifications, Resource } from "../shared/sync/syncSource";

export type PlacementType = "PRODUCT_PAGE_HEADER_ASSET" | "APP_STORE_SEARCH_RESULTS_ASSET" | "APP_SCREENSHOT" | "APP_PREVIEW";

export const PLACEMENT_TYPES: PlacementType[] = ["PRODUCT_PAGE_HEADER_ASSET", "APP_STORE_SEARCH_RESULTS_ASSET", "APP_SCREENSHOT", "APP_PREVIEW"];

export function placementTypeLabel(type: string): string {
  if (type === "APP_SCREENSHOT") return "Screenshots";
  if (type === "APP_PREVIEW") return "App Preview";
  if (type === "APP_STORE_SEARCH_RESULTS_ASSET") return "Search Results";
  return "Headers";
}

/** The device words of a placement group, from Apple's profile groups. */
export function deviceLabel(specs: AssetSpecifications | null | undefined, groupId: string): string {
  const group = specs?.placementProfileGroups?.find((g) => g.placementProfileGroupId === groupId);
  if (!group) return "Device";
  if (group.displayClassId === "DEFAULT") {
    if (group.platform === "ANY") return "All supported devices";
    return (group.platform ?? "").replace("_APP_STORE", "").replaceAll("_", " ");
  }
  return (group.displayClassId ?? "")
    .toLowerCase()
    .replaceAll("_", " ")
    .replace("iphone", "iPhone")
    .replace("ipad", "iPad")
    .replace("watch", "Apple Watch")
    .replace("dynamic island", "Dynamic Island")
    .replace("duo", "Duo");
}

export function stateLabel(state: unknown): string {
  return String(state ?? "").toLowerCase().replaceAll("_", " ");
}

/** A 480-pixel-wide PNG address from an asset's picture template, or null without one. */
export function thumbnailUrl(asset: Resource): string | null {
  const a = asset.attributes ?? {};
  const picture = (a.imageAsset ?? a.previewFrameImage) as { width?: number; height?: number; templateUrl?: string } | undefined;
  if (!picture?.templateUrl) return null;
  const width = picture.width || 1;
  const height = picture.height || 1;
  return picture.templateUrl
    .replace("{w}", "480")
    .replace("{h}", String(Math.round((480 * height) / width)))
    .replace("{f}", "png");
}

/** The section of the designer that makes materials for a placement type. */
export function designerSection(type: string): "screenshots" | "videos" | "search" | "header" {
  if (type === "APP_SCREENSHOT") return "screenshots";
  if (type === "APP_PREVIEW") return "videos";
  if (type === "APP_STORE_SEARCH_RESULTS_ASSET") return "search";
  return "header";
}
