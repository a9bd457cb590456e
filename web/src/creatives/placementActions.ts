// The creatives view's placement actions: using an asset on the selected page, moving a placement
// up and removing one. Each reads Apple's placements again and refuses when they changed.
import { appStoreLocaleName } from "../shared/stores/appStoreLocales";
import { assetFitsPlacement, dataList, linkage, request, type AssetSpecifications, type Resource } from "../shared/sync/syncSource";
import { confirmAction } from "../shared/ui/versionText";
import { allowance, DRIFT, LOCALIZATION_LINK, placementsShape, type SelectedPage } from "./assetLibraryModel";
import { deviceLabel, placementTypeLabel } from "./creativeLabels";
import { attr } from "./resourceFields";
import type { ActionContext } from "./actionContext";

const assetKind = (asset: Resource) => (asset.type === "appAssetLibraryVideos" ? "video" : "image");

export interface PlacementContext extends Pick<ActionContext, "credential" | "run" | "setNotice"> {
  specs: AssetSpecifications | null;
  library: Resource[];
  page: SelectedPage | null;
  localization: Resource | null;
  language: string;
  placementType: string;
  device: string;
  /** The loaded placements of the page language, and those of the chosen placement type and device. */
  placements: Resource[];
  groupPlacements: Resource[];
  loadPlacements: (forPage: SelectedPage, forLocalization: Resource) => Promise<Resource[]>;
  chosenAsset: string;
}

export function placementActions({
  credential,
  run,
  setNotice,
  specs,
  library,
  page,
  localization,
  language,
  placementType,
  device,
  placements,
  groupPlacements,
  loadPlacements,
  chosenAsset,
}: PlacementContext) {
  /** Refuses a change when Apple's placements differ from `known` (the loaded ones unless given). */
  const driftCheck = async (known = placements) => {
    if (!page || !localization) return;
    const fresh = dataList(await request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "placements", query: { sort: "placementGroupPosition", include: "image,video" } }));
    if (placementsShape(fresh) !== placementsShape(known)) throw new Error(DRIFT);
  };

  const placeChosenAsset = () =>
    run(async () => {
      const asset = library.find((a) => a.id === chosenAsset);
      if (!page || !localization || !asset) return;
      const fresh = await loadPlacements(page, localization);
      const already = fresh.some((p) => attr(p, "placementType") === placementType && attr(p, "placementGroup") === device && (p.relationships?.[assetKind(asset)]?.data as { id?: string } | null)?.id === asset.id);
      if (already) {
        setNotice("Saved");
        return;
      }
      const now = allowance(specs, page, placementType, device, fresh);
      if (now.maximum === 0 || now.used >= now.maximum) {
        throw new Error(now.maximum ? `This placement allows ${now.maximum} material(s). Remove an existing placement first.` : "Apple does not currently offer this placement for this page.");
      }
      if (!assetFitsPlacement(specs, placementType, device, asset)) throw new Error("This material does not fit the selected placement and device.");
      const message = [page.name, appStoreLocaleName(language), placementTypeLabel(placementType), deviceLabel(specs, device)].join(" · ");
      if (!(await confirmAction({ title: "Use on page", message, confirmLabel: "Use on page" }))) return;
      await driftCheck(fresh);
      const answer = await request({
        credentialId: credential,
        resource: "appAssetLibraryPlacements",
        method: "POST",
        body: {
          data: {
            type: "appAssetLibraryPlacements",
            attributes: { placementType, placementGroup: device },
            relationships: { [LOCALIZATION_LINK[page.kind]]: linkage(page.resource, localization.id!), [assetKind(asset)]: linkage(asset.type!, asset.id!) },
          },
        },
      });
      if (!dataList(answer)[0]?.id) throw new Error("Apple did not confirm this placement. Refresh before trying again.");
      await loadPlacements(page, localization);
    });

  const moveUp = (placement: Resource) =>
    run(async () => {
      if (!page || !localization) return;
      await driftCheck();
      const index = groupPlacements.findIndex((p) => p.id === placement.id);
      if (index < 1) return;
      const above = groupPlacements[index - 1]!;
      const all = placements.filter((p) => attr(p, "placementGroup") === device);
      const ordered = all.map((p) => (p.id === placement.id ? above : p.id === above.id ? placement : p));
      await request({
        credentialId: credential,
        resource: "appAssetLibraryPlacementOrderingRequests",
        method: "POST",
        body: {
          data: {
            type: "appAssetLibraryPlacementOrderingRequests",
            attributes: { placementGroup: device },
            relationships: { [LOCALIZATION_LINK[page.kind]]: linkage(page.resource, localization.id!), orderedPlacements: { data: ordered.map((p) => ({ type: p.type ?? "appAssetLibraryPlacements", id: p.id })) } },
          },
        },
      });
      await loadPlacements(page, localization);
    });

  const removePlacement = (placement: Resource) =>
    run(async () => {
      if (!page || !localization) return;
      if (!(await confirmAction({ title: "Remove", message: "Remove this placement? The file stays in Asset Library.", confirmLabel: "Remove", destructive: true }))) return;
      await driftCheck();
      await request({ credentialId: credential, resource: "appAssetLibraryPlacements", id: placement.id, method: "DELETE" });
      await loadPlacements(page, localization);
    });

  return { placeChosenAsset, moveUp, removePlacement };
}
