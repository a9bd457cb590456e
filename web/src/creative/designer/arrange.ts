// Stacking, aligning and distributing elements, and the lock and visibility switches.
import type { DesignDocument, Element } from "../../shared/design/schema";
import { SHELF_SURFACE } from "./saving";

type Surface = { id: string; elements: Element[]; width?: number; height?: number };

function surfacesOf(doc: DesignDocument): Surface[] {
  return [...doc.artboards, { id: SHELF_SURFACE, elements: doc.shelf.elements }];
}

function withElements(doc: DesignDocument, surfaceId: string, elements: Element[]): DesignDocument {
  if (surfaceId === SHELF_SURFACE) return { ...doc, shelf: { ...doc.shelf, elements } };
  return { ...doc, artboards: doc.artboards.map((a) => (a.id === surfaceId ? { ...a, elements } : a)) };
}

function surfaceHolding(doc: DesignDocument, elementId: string): Surface | undefined {
  return surfacesOf(doc).find((s) => s.elements.some((e) => e.id === elementId));
}

export type Restack = "forward" | "backward" | "front" | "back";

/** Moves an element one step or to the end of its surface's stack (bottom to top). */
export function restack(doc: DesignDocument, elementId: string, how: Restack): DesignDocument {
  const surface = surfaceHolding(doc, elementId);
  if (!surface) return doc;
  const from = surface.elements.findIndex((e) => e.id === elementId);
  const last = surface.elements.length - 1;
  const to = { forward: Math.min(last, from + 1), backward: Math.max(0, from - 1), front: last, back: 0 }[how];
  return to === from ? doc : moveToIndex(doc, elementId, to);
}

/** Puts an element at a stack index of its surface (0 = bottom). */
export function moveToIndex(doc: DesignDocument, elementId: string, index: number): DesignDocument {
  const surface = surfaceHolding(doc, elementId);
  if (!surface) return doc;
  const element = surface.elements.find((e) => e.id === elementId)!;
  const rest = surface.elements.filter((e) => e.id !== elementId);
  const at = Math.max(0, Math.min(rest.length, index));
  if (surface.elements[at] === element) return doc;
  return withElements(doc, surface.id, [...rest.slice(0, at), element, ...rest.slice(at)]);
}

function mapSelected(doc: DesignDocument, ids: readonly string[], f: (e: Element, surface: Surface, selected: Element[]) => Element): DesignDocument {
  const wanted = new Set(ids);
  let next = doc;
  for (const surface of surfacesOf(doc)) {
    const selected = surface.elements.filter((e) => wanted.has(e.id));
    if (selected.length === 0) continue;
    next = withElements(next, surface.id, surface.elements.map((e) => (wanted.has(e.id) ? f(e, surface, selected) : e)));
  }
  return next;
}

export type Alignment = "left" | "center" | "right" | "top" | "middle" | "bottom";

export const ALIGN_LABELS: Record<Alignment, string> = {
  left: "Align left",
  center: "Align center",
  right: "Align right",
  top: "Align top",
  middle: "Align middle",
  bottom: "Align bottom",
};

/**
 * Aligns per surface: one element to its artboard (locked too; rounded; nothing on the shelf),
 * several to the bounds of the surface's selected elements (only unlocked ones move).
 */
export function align(doc: DesignDocument, ids: readonly string[], how: Alignment): DesignDocument {
  const horizontal = how === "left" || how === "center" || how === "right";
  return mapSelected(doc, ids, (e, surface, selected) => {
    const t = e.transform;
    const size = horizontal ? t.width : t.height;
    const key = horizontal ? "x" : "y";
    if (selected.length === 1) {
      if (surface.id === SHELF_SURFACE) return e;
      const room = (horizontal ? surface.width! : surface.height!) - size;
      const value = how === "left" || how === "top" ? 0 : how === "right" || how === "bottom" ? room : Math.round(room / 2);
      return { ...e, transform: { ...t, [key]: value } };
    }
    if (e.locked) return e;
    const start = Math.min(...selected.map((s) => s.transform[key]));
    const end = Math.max(...selected.map((s) => s.transform[key] + (horizontal ? s.transform.width : s.transform.height)));
    const value = how === "left" || how === "top" ? start : how === "right" || how === "bottom" ? end - size : (start + end) / 2 - size / 2;
    return { ...e, transform: { ...t, [key]: value } };
  });
}

/** Spreads three or more unlocked elements of one surface with equal gaps. */
export function distribute(doc: DesignDocument, ids: readonly string[], axis: "horizontal" | "vertical"): DesignDocument {
  const wanted = new Set(ids);
  const surfaces = surfacesOf(doc).filter((s) => s.elements.some((e) => wanted.has(e.id)));
  if (surfaces.length !== 1) return doc;
  const key = axis === "horizontal" ? "x" : "y";
  const dim = axis === "horizontal" ? "width" : "height";
  const moving = surfaces[0]!.elements.filter((e) => wanted.has(e.id) && !e.locked).sort((a, b) => a.transform[key] - b.transform[key]);
  if (moving.length < 3) return doc;
  const first = moving[0]!.transform;
  const lastBox = moving.at(-1)!.transform;
  const total = moving.reduce((sum, e) => sum + e.transform[dim], 0);
  const gap = (lastBox[key] + lastBox[dim] - first[key] - total) / (moving.length - 1);
  const placed = new Map<string, number>();
  let at = first[key];
  for (const e of moving) {
    placed.set(e.id, at);
    at += e.transform[dim] + gap;
  }
  return mapSelected(doc, ids, (e) => (placed.has(e.id) ? { ...e, transform: { ...e.transform, [key]: placed.get(e.id)! } } : e));
}

/** "Lock all" unless every one is locked (then unlock); likewise for hiding. */
export function toggleFlag(doc: DesignDocument, ids: readonly string[], flag: "locked" | "hidden"): DesignDocument {
  const wanted = new Set(ids);
  const selected = surfacesOf(doc).flatMap((s) => s.elements.filter((e) => wanted.has(e.id)));
  const value = !selected.every((e) => e[flag]);
  return mapSelected(doc, ids, (e) => ({ ...e, [flag]: value }));
}
