// Document helpers of the inspector: finding and replacing elements, styling texts.
import type { Artboard, DesignDocument, Element, RichTextElement } from "../../../shared/design/schema";
import { plainText, runAt, styleRange, type StylePatch } from "../../textRuns";

export interface TextSelection {
  elementId: string;
  start: number;
  end: number;
}

export function findElement(doc: DesignDocument | null, id: string | undefined): Element | undefined {
  if (!doc || !id) return undefined;
  for (const surface of [...doc.artboards, doc.shelf]) {
    const found = surface.elements.find((e) => e.id === id);
    if (found) return found;
  }
  return undefined;
}

/** Replaces elements by id, wherever they are. */
export function updateElements(doc: DesignDocument, ids: readonly string[], f: (e: Element) => Element): DesignDocument {
  const wanted = new Set(ids);
  const map = (elements: Element[]) => (elements.some((e) => wanted.has(e.id)) ? elements.map((e) => (wanted.has(e.id) ? f(e) : e)) : elements);
  return {
    ...doc,
    artboards: doc.artboards.map((a) => {
      const elements = map(a.elements);
      return elements === a.elements ? a : { ...a, elements };
    }),
    shelf: { ...doc.shelf, elements: map(doc.shelf.elements) },
  };
}

/** Edits artboards, each changed one with revision + 1. */
export function updateArtboards(doc: DesignDocument, ids: readonly string[], f: (a: Artboard) => Artboard): DesignDocument {
  return { ...doc, artboards: doc.artboards.map((a) => (ids.includes(a.id) ? { ...f(a), revision: a.revision + 1 } : a)) };
}

/** The character range a style change goes to: the canvas selection of this text, else all of it. */
export function styleRangeOf(text: RichTextElement, selection: TextSelection | null, editingPrimary: boolean): [number, number] {
  const length = [...plainText(text)].length;
  if (editingPrimary && selection && selection.elementId === text.id && selection.end > selection.start) return [selection.start, selection.end];
  return [0, length];
}

/** Styles a range of a text; an empty text gets the style on its only run. */
export function styleText(text: RichTextElement, range: [number, number], patch: StylePatch): RichTextElement {
  if (range[1] > range[0]) return styleRange(text, range[0], range[1], patch);
  const [first, ...rest] = text.runs;
  const next: Record<string, unknown> = { ...first };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return { ...text, runs: [next as RichTextElement["runs"][number], ...rest] };
}

/** The run whose style the fields show: the one at the range start (clamped to the last character). */
export function runAtStart(text: RichTextElement, range: [number, number]) {
  return runAt(text.runs, Math.max(0, Math.min(range[0], [...plainText(text)].length - 1)))!;
}

export const CROPPABLE = new Set<Element["type"]>(["image", "video", "shape", "deviceFrame", "scene3d"]);
export const BLURRABLE = new Set<Element["type"]>(["richText", "image", "deviceFrame", "video"]);

/** A blend mode's label: capitalised, dashes as spaces. */
export const blendLabel = (mode: string) => (mode.charAt(0).toUpperCase() + mode.slice(1)).replace(/-/g, " ");

/** The record with a true flag set, or the flag removed when it was set. */
export function toggledKey<T extends object, K extends keyof T>(record: T, key: K): T {
  const next = { ...record };
  if (record[key]) delete next[key];
  else (next as Record<K, unknown>)[key] = true;
  return next;
}
