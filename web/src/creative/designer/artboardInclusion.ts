// Rules of the artboard headers over the canvas: including or skipping for publishing, and what a
// header shows at a given plate width.
import type { DesignDocument } from "../../shared/design/schema";
import { designLimit, type DesignTarget } from "../../shared/design/targets";

/** Spares: a design may hold more artboards than the store takes; those beyond are skipped. */
export const sparesAllowed = (target: DesignTarget) => designLimit(target) > target.maxScreenshots;

/** Includes or skips an artboard (revision + 1); including past the store's maximum is refused. */
export function setIncluded(doc: DesignDocument, artboardId: string, include: boolean, target: DesignTarget): DesignDocument {
  const included = doc.artboards.filter((a) => !a.excluded).length;
  if (include && included >= target.maxScreenshots) throw new Error(`The store takes up to ${target.maxScreenshots} screenshots. Skip one first.`);
  return {
    ...doc,
    artboards: doc.artboards.map((a) => {
      if (a.id !== artboardId || Boolean(a.excluded) === !include) return a;
      const next = { ...a, revision: a.revision + 1 };
      if (include) delete next.excluded;
      else next.excluded = true;
      return next;
    }),
  };
}

/** "Use this one": the artboard becomes the only included one. */
export function useOnly(doc: DesignDocument, artboardId: string): DesignDocument {
  return {
    ...doc,
    artboards: doc.artboards.map((a) => {
      const skip = a.id !== artboardId;
      if (Boolean(a.excluded) === skip) return a;
      const next = { ...a, revision: a.revision + 1 };
      if (skip) next.excluded = true;
      else delete next.excluded;
      return next;
    }),
  };
}

/** The "#<n>" of each included artboard, by its place among the included ones. */
export function includedPositions(doc: DesignDocument): Map<string, number> {
  const positions = new Map<string, number>();
  for (const a of doc.artboards) if (!a.excluded) positions.set(a.id, positions.size + 1);
  return positions;
}

/** Which parts of a header fit over a plate of the given screen width. */
// The include/skip toggle says "Skip when publishing" in full only where that fits beside the rest.
export const headerParts = (plateWidth: number) => ({
  checkbox: plateWidth >= 200,
  name: plateWidth >= 110,
  fullToggle: plateWidth >= 320,
  // Narrower, the menu button shows "⋯" for "More"; narrower still, skipping is left to the menu.
  menuWord: plateWidth >= 100,
  toggle: plateWidth >= 64,
});
