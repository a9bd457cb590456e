// Choosing which screenshots to export, at any zoom: one checkbox per artboard, opened from the
// output menu. The strip's own checkboxes need an artboard wide enough on screen; this list does not.
import { useState } from "react";
import { Button, Dialog } from "../../kit";
import { Checkbox } from "../../kit/controls";
import type { Artboard } from "../../shared/design/schema";
import { countText } from "../texts";

export const CHOOSE_EXPORT_LABEL = "Choose screenshots to export…";

/** An artboard as the list names it: its place among the included ones, or "Spare" when skipped. */
function artboardLabel(artboards: readonly Artboard[], artboard: Artboard): string {
  const included = artboards.filter((a) => !a.excluded);
  return artboard.excluded ? `Spare · ${artboard.name}` : `${included.indexOf(artboard) + 1} · ${artboard.name}`;
}

export function ExportChoiceDialog({
  artboards,
  initial,
  onExport,
  onClose,
}: {
  artboards: readonly Artboard[];
  /** The artboards checked in the strip; the included ones when none is. */
  initial: readonly string[];
  onExport: (ids: string[]) => void;
  onClose: () => void;
}) {
  const [chosen, setChosen] = useState<ReadonlySet<string>>(() => new Set(initial.length > 0 ? initial : artboards.filter((a) => !a.excluded).map((a) => a.id)));
  const toggle = (id: string, on: boolean) =>
    setChosen((before) => {
      const next = new Set(before);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  const ids = artboards.filter((a) => chosen.has(a.id)).map((a) => a.id);
  return (
    <Dialog
      title="Export screenshots"
      size="sm"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={() => setChosen(new Set(chosen.size === artboards.length ? [] : artboards.map((a) => a.id)))}>
            {chosen.size === artboards.length ? "Select none" : "Select all"}
          </Button>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button
            disabled={ids.length === 0}
            onClick={() => {
              onClose();
              onExport(ids);
            }}
          >
            {ids.length === 0 ? "Export" : countText({ one: "Export <n> screenshot", other: "Export <n> screenshots" }, ids.length)}
          </Button>
        </>
      }
    >
      <div role="group" aria-label="Screenshots to export" style={{ display: "grid", gap: 8 }}>
        {artboards.map((artboard) => (
          <Checkbox key={artboard.id} label={artboardLabel(artboards, artboard)} checked={chosen.has(artboard.id)} onChange={(on) => toggle(artboard.id, on)} />
        ))}
      </div>
    </Dialog>
  );
}
