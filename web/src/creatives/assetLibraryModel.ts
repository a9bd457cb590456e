import type { Material } from "./useProjectMedia";
import { alreadyInLibrary, assetFitsPlacement, specAcceptsFile, specsForPlacement, type AssetSpecifications, type Resource } from "../shared/sync/syncSource";

export type CreativesTab = "main" | "custom" | "tests" | "library";

/** The page whose placements the view edits: the version's own page, a custom page or a test variant. */
export interface SelectedPage {
  kind: "main" | "custom" | "variant";
  /** The resource type of the page's localizations. */
  resource: "appStoreVersionLocalizations" | "appCustomProductPageLocalizations" | "appStoreVersionExperimentTreatmentLocalizations";
  id: string;
  name: string;
  feature: "APP_STORE_VERSIONS" | "CUSTOM_PRODUCT_PAGES" | "PRODUCT_PAGE_OPTIMIZATIONS";
  reviewItem: Resource;
  localizations: Resource[];
  /** The custom page itself (custom pages only). */
  customPage?: Resource;
}

/** The relationship from a placement to the localization it sits on, by page kind. */
export const LOCALIZATION_LINK: Record<SelectedPage["kind"], string> = {
  main: "appStoreVersionLocalization",
  custom: "appCustomProductPageLocalization",
  variant: "appStoreVersionExperimentTreatmentLocalization",
};

export const DRIFT = "The page changed in Apple. Refresh and review the changes before trying again.";

const HIDDEN_STATES = new Set(["ARCHIVED", "AWAITING_UPLOAD", "FAILED", "UPLOAD_COMPLETE"]);

export function specMappings(specs: AssetSpecifications | null, placementType: string): string[] {
  return (specs?.placementTypes.find((t) => t.placementTypeId === placementType)?.specMappings ?? []).map((m) => m.placementGroupId);
}

/** How many assets the selected group set may hold on this page, and how many it holds. */
export function allowance(specs: AssetSpecifications | null, page: SelectedPage | null, placementType: string, device: string, placements: Resource[]) {
  const feature = page?.feature ?? "APP_STORE_VERSIONS";
  const policy = specs?.features.find((f) => f.featureId === feature)?.placementPolicies?.find((p) => p.placementType === placementType);
  const limit = policy?.groupLimits?.find((l) => (l.groupIds ?? []).includes(device));
  const groups = limit?.groupIds ?? [];
  const used = placements.filter((p) => p.attributes?.placementType === placementType && groups.includes(String(p.attributes?.placementGroup))).length;
  return { maximum: limit?.maxCount ?? 0, used };
}

export function eligibleAssets(library: Resource[], specs: AssetSpecifications | null, placementType: string, device: string): Resource[] {
  return library.filter((a) => !HIDDEN_STATES.has(String(a.attributes?.state)) && assetFitsPlacement(specs, placementType, device, a));
}

/** Project media that could go into the asset library for the selected placement and device. */
export function readyMaterials(media: Material[], library: Resource[], specs: AssetSpecifications | null, placementType: string, device: string): Material[] {
  if (!specs) return [];
  return media.filter((m) => {
    if (m.kind === "audio" || !m.url || alreadyInLibrary({ fileName: m.fileName, size: m.size }, library)) return false;
    const candidates = specsForPlacement(specs, placementType, device, m.kind === "video");
    const file = { width: m.width ?? 0, height: m.height ?? 0, size: m.size ?? 0, mimeType: m.mimeType ?? "", ...(m.duration !== undefined ? { duration: m.duration } : {}) };
    return candidates.some((s) => specAcceptsFile(s, file));
  });
}

export function visibleLibrary(library: Resource[], search: string, showArchived: boolean): Resource[] {
  const needle = search.toLowerCase();
  return library.filter((a) => (showArchived || a.attributes?.state !== "ARCHIVED") && String(a.attributes?.fileName ?? "").toLowerCase().includes(needle));
}

/** What a drift check compares: each placement's identity, attributes and relationships, in order. */
export function placementsShape(placements: Resource[]): string {
  return JSON.stringify(placements.map((p) => [p.id, p.attributes ?? null, p.relationships ?? null]));
}
