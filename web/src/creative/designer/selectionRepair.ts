// The selection after the document changed under it (a merged remote change, an undo): elements
// that are gone leave it, and a surface that is gone gives way to the first artboard.
import { useEffect, type Dispatch, type SetStateAction } from "react";
import type { DesignDocument } from "../../shared/design/schema";
import { SHELF_SURFACE } from "./saving";

export function keptSelection(doc: DesignDocument, selection: readonly string[]): readonly string[] {
  const present = new Set([...doc.artboards.flatMap((a) => a.elements), ...doc.shelf.elements].map((e) => e.id));
  return selection.every((id) => present.has(id)) ? selection : selection.filter((id) => present.has(id));
}

export function keptSurface(doc: DesignDocument, active: string | null): string | null {
  if (active === null || active === SHELF_SURFACE || doc.artboards.some((a) => a.id === active)) return active;
  return doc.artboards[0]?.id ?? null;
}

export function useSelectionRepair(doc: DesignDocument | null, setSelection: Dispatch<SetStateAction<string[]>>, setActiveSurface: Dispatch<SetStateAction<string | null>>): void {
  useEffect(() => {
    if (!doc) return;
    setSelection((s) => keptSelection(doc, s) as string[]);
    setActiveSurface((a) => keptSurface(doc, a));
  }, [doc, setSelection, setActiveSurface]);
}
