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

/** What one header shows over its plate. */
export interface HeaderParts {
  checkbox: boolean;
  name: boolean;
  /** The include/skip toggle: with "when publishing", the word alone, an icon, or left to the menu. */
  toggle: "full" | "word" | "icon" | "none";
  /** The menu button reads "More", else "⋯". */
  menuWord: boolean;
}

/** What a header holds: its "#<n>", its name, its toggle's word, and whether it has the menu (the active one) and that menu the toggle's choice. */
export interface HeaderContent {
  position: string | null;
  name: string;
  toggle: "Skip" | "Include" | null;
  menu: boolean;
  menuHoldsToggle: boolean;
}

/** Text widths as the header draws them: its own texts, and the texts of its buttons. */
export interface HeaderMeasure {
  label: (text: string) => number;
  button: (text: string) => number;
}

// The header's geometry around its texts (designerColumns.css): the gap between its pieces, a
// button's padding and border, the check box with its margins, the icon button.
const GAP = 4;
const BUTTON = 10;
const CHECKBOX = 20;
const ICON_BUTTON = 24;

function neededWidth(parts: HeaderParts, content: HeaderContent, measure: HeaderMeasure): number {
  const toggle = content.toggle;
  const pieces = [
    parts.checkbox ? CHECKBOX : null,
    content.position !== null ? measure.label(content.position) : null,
    parts.name ? measure.label(content.name) : null,
    toggle === null || parts.toggle === "none"
      ? null
      : parts.toggle === "icon"
        ? ICON_BUTTON
        : measure.button(parts.toggle === "full" ? `${toggle} when publishing` : toggle) + BUTTON,
    content.menu ? measure.button(parts.menuWord ? "More" : "⋯") + BUTTON : null,
  ].filter((w): w is number => w !== null);
  return pieces.reduce((sum, w) => sum + w, 0) + GAP * Math.max(0, pieces.length - 1);
}

/**
 * Which parts of a header fit over a plate of the given screen width. The name keeps its whole
 * width while anything else can give way, in this order: "when publishing", the menu's word (for
 * "⋯"), the batch check box, the toggle's word (for an icon) and, where the menu holds the same
 * choice, the toggle itself. Only then is the name cut; below 110 px it is left out, below 64 px
 * the toggle too, and the check box shows only from 200 px.
 */
export function headerParts(plateWidth: number, content: HeaderContent, measure: HeaderMeasure): HeaderParts {
  let parts: HeaderParts = {
    checkbox: plateWidth >= 200,
    name: plateWidth >= 110,
    toggle: content.toggle !== null && plateWidth >= 64 ? "full" : "none",
    menuWord: true,
  };
  const steps: ((p: HeaderParts) => HeaderParts)[] = [
    (p) => ({ ...p, toggle: p.toggle === "full" ? "word" : p.toggle }),
    (p) => (content.menu ? { ...p, menuWord: false } : p),
    (p) => ({ ...p, checkbox: false }),
    (p) => ({ ...p, toggle: p.toggle === "word" ? "icon" : p.toggle }),
    (p) => ({ ...p, toggle: content.menu && content.menuHoldsToggle ? "none" : p.toggle }),
  ];
  // A pixel to spare: the page rounds what it draws.
  for (const step of steps) {
    if (neededWidth(parts, content, measure) <= plateWidth - 1) break;
    parts = step(parts);
  }
  return parts;
}
