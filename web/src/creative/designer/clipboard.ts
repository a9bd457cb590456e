// The element clipboard and the selection commands built on it: copy, paste, duplicate, delete.
import { randomId, type IdMaker } from "../document";
import type { DesignDocument, Element } from "../../shared/design/schema";
import { SHELF_SURFACE } from "./saving";

export const PASTE_STEP = 32;

type Surface = { elements: Element[] };

function surfaces(doc: DesignDocument): { id: string; surface: Surface }[] {
  return [...doc.artboards.map((a) => ({ id: a.id, surface: a as Surface })), { id: SHELF_SURFACE, surface: doc.shelf as Surface }];
}

function withSurface(doc: DesignDocument, surfaceId: string, elements: Element[]): DesignDocument {
  if (surfaceId === SHELF_SURFACE) return { ...doc, shelf: { ...doc.shelf, elements } };
  return { ...doc, artboards: doc.artboards.map((a) => (a.id === surfaceId ? { ...a, elements } : a)) };
}

function moved(element: Element, dx: number, dy: number, id: string): Element {
  const copy = structuredClone(element);
  return { ...copy, id, name: `${element.name} copy`, transform: { ...copy.transform, x: copy.transform.x + dx, y: copy.transform.y + dy } };
}

/** Deep copies of the selected elements, artboards in order, then the shelf. */
export function copyElements(doc: DesignDocument, selected: readonly string[]): Element[] {
  const wanted = new Set(selected);
  return surfaces(doc).flatMap(({ surface }) => surface.elements.filter((e) => wanted.has(e.id)).map((e) => structuredClone(e)));
}

export interface PasteResult {
  document: DesignDocument;
  selection: string[];
  clipboard: Element[];
}

/** Adds the clipboard on top of a surface, stepping each copy off any element at its exact spot. */
export function pasteElements(doc: DesignDocument, surfaceId: string, clipboard: readonly Element[], createId: IdMaker = randomId): PasteResult | null {
  const target = surfaces(doc).find((s) => s.id === surfaceId);
  if (!target || clipboard.length === 0) return null;
  const elements = [...target.surface.elements];
  const pasted: Element[] = [];
  for (const source of clipboard) {
    let { x, y } = source.transform;
    while (elements.some((e) => e.transform.x === x && e.transform.y === y)) {
      x += PASTE_STEP;
      y += PASTE_STEP;
    }
    const copy = moved(source, x - source.transform.x, y - source.transform.y, createId());
    elements.push(copy);
    pasted.push(copy);
  }
  return {
    document: withSurface(doc, surfaceId, elements),
    selection: pasted.map((e) => e.id),
    clipboard: pasted.map((e) => structuredClone(e)),
  };
}

export function duplicateElements(doc: DesignDocument, selected: readonly string[], createId: IdMaker = randomId): { document: DesignDocument; selection: string[] } {
  const wanted = new Set(selected);
  const selection: string[] = [];
  let next = doc;
  for (const { id, surface } of surfaces(doc)) {
    if (!surface.elements.some((e) => wanted.has(e.id))) continue;
    const elements = surface.elements.flatMap((e) => {
      if (!wanted.has(e.id)) return [e];
      const copy = moved(e, PASTE_STEP, PASTE_STEP, createId());
      selection.push(copy.id);
      return [e, copy];
    });
    next = withSurface(next, id, elements);
  }
  return { document: next, selection };
}

export function deleteElements(doc: DesignDocument, selected: readonly string[]): DesignDocument {
  const wanted = new Set(selected);
  let next = doc;
  for (const { id, surface } of surfaces(doc)) {
    if (surface.elements.some((e) => wanted.has(e.id))) next = withSurface(next, id, surface.elements.filter((e) => !wanted.has(e.id)));
  }
  return next;
}

export function nudgeElements(doc: DesignDocument, selected: readonly string[], dx: number, dy: number): DesignDocument {
  const wanted = new Set(selected);
  let next = doc;
  for (const { id, surface } of surfaces(doc)) {
    if (!surface.elements.some((e) => wanted.has(e.id))) continue;
    next = withSurface(
      next,
      id,
      surface.elements.map((e) => (wanted.has(e.id) && !e.locked ? { ...e, transform: { ...e.transform, x: e.transform.x + dx, y: e.transform.y + dy } } : e)),
    );
  }
  return next;
}
