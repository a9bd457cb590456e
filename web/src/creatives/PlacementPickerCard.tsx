// The card that chooses what the view shows: the page's language (created on a custom page or a
// variant that lacks it), the placement type and the device, with a custom page's review state.
import { useMemo } from "react";
import { Button } from "../kit/Button";
import { Card } from "../kit/layout";
import { APP_STORE_LOCALES } from "../shared/stores/appStoreLocales";
import type { AssetSpecifications } from "../shared/sync/syncSource";
import type { CreativesTab, SelectedPage } from "./assetLibraryModel";
import { deviceLabel, PLACEMENT_TYPES, placementTypeLabel, stateLabel } from "./creativeLabels";
import { LabeledSelect } from "./LabeledSelect";

export interface PlacementPickerCardProps {
  tab: CreativesTab;
  page: SelectedPage | null;
  specs: AssetSpecifications | null;
  busy: boolean;
  /** The custom page version's state, or "". */
  customState: string;
  createDraft: () => Promise<void>;
  language: string;
  setLanguage: (language: string) => void;
  canCreateLanguage: boolean | null;
  addLanguage: () => Promise<void>;
  placementType: string;
  setPlacementType: (placementType: string) => void;
  device: string;
  setDevice: (device: string) => void;
  groups: string[];
  editDesign: () => void;
  /** How many materials the placement allows on this page. */
  maximum: number;
}

export function PlacementPickerCard({
  tab,
  page,
  specs,
  busy,
  customState,
  createDraft,
  language,
  setLanguage,
  canCreateLanguage,
  addLanguage,
  placementType,
  setPlacementType,
  device,
  setDevice,
  groups,
  editDesign,
  maximum,
}: PlacementPickerCardProps) {
  const languageOptions = useMemo(() => APP_STORE_LOCALES.map(([code, label]) => ({ value: code, label })), []);
  return (
    <Card className="cr-card">
      <h3>{tab === "library" ? "Find media by placement" : (page?.name ?? "Placement")}</h3>
      {page?.kind === "custom" && customState && (
        <div className="cr-row">
          <span className="cr-hint">{stateLabel(customState)}</span>
          {(customState === "APPROVED" || customState === "REPLACED_WITH_NEW_VERSION") && (
            <Button variant="secondary" size="sm" disabled={busy} onClick={() => void createDraft()}>
              Create new draft
            </Button>
          )}
        </div>
      )}
      <div className="cr-row">
        <LabeledSelect label="Language" value={language} onChange={setLanguage} options={languageOptions} />
        {canCreateLanguage && (
          <Button variant="secondary" size="sm" disabled={busy} onClick={() => void addLanguage()}>
            Create
          </Button>
        )}
        <LabeledSelect label="Placement" value={placementType} onChange={setPlacementType} options={PLACEMENT_TYPES.map((t) => ({ value: t, label: placementTypeLabel(t) }))} />
        <LabeledSelect label="Device" value={device} onChange={setDevice} options={groups.map((g) => ({ value: g, label: deviceLabel(specs, g) }))} />
        <Button variant="ghost" size="sm" onClick={editDesign}>
          Edit design
        </Button>
      </div>
      {page && specs && maximum === 0 && <p className="cr-hint">Apple does not currently offer this placement for this page.</p>}
    </Card>
  );
}
