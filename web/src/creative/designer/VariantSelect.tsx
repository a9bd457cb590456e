// The header and search designs' variants: each artboard is one, and the one included is the one
// in use. The toolbar picks which is shown, makes a new one from it, or puts it in use.
import { Button, Select } from "../../kit";
import type { Artboard } from "../../shared/design/schema";
import { STUDIO_TEXTS } from "../texts";

export const NEW_VARIANT = "__new-variant";

export const variantLabel = (artboard: Pick<Artboard, "name" | "excluded">) => (artboard.excluded ? artboard.name : `${artboard.name} · ${STUDIO_TEXTS.inUse}`);

export interface VariantSelectProps {
  artboards: readonly Pick<Artboard, "id" | "name" | "excluded">[];
  currentId: string;
  /** Below the design's artboard limit: "+ New variant" is offered. */
  canAdd: boolean;
  disabled?: boolean;
  onShow: (artboardId: string) => void;
  onNew: () => void;
  onUse: () => void;
}

export function VariantSelect({ artboards, currentId, canAdd, disabled, onShow, onNew, onUse }: VariantSelectProps) {
  const current = artboards.find((a) => a.id === currentId);
  return (
    <>
      <Select aria-label={STUDIO_TEXTS.variant} value={currentId} disabled={disabled} onChange={(e) => (e.target.value === NEW_VARIANT ? onNew() : onShow(e.target.value))}>
        {artboards.map((a) => (
          <option key={a.id} value={a.id}>
            {variantLabel(a)}
          </option>
        ))}
        {canAdd && <option value={NEW_VARIANT}>{STUDIO_TEXTS.newVariant}</option>}
      </Select>
      {current?.excluded && (
        <Button variant="secondary" size="sm" disabled={disabled} onClick={onUse}>
          {STUDIO_TEXTS.useVariant}
        </Button>
      )}
    </>
  );
}
