// Finding and placing elements of a design: by id, the surface holding one, a transform in the editing
// language, the shelf's visible boxes, and a text's plain words.
import { setBoxInLanguage } from "../document";
import type { DesignDocument, Element, RichTextElement, Transform } from "../../shared/design/schema";
import type { Rect } from "./layout";



export function findElement(doc: DesignDocument | null, id: string | undefined): Element | undefined {
  if (!doc || !id) return undefined;
  for (const surface of [...doc.artboards, doc.shelf]) {
    const found = surface.elements.find((e) => e.id === id);
    if (found) return found;
  }
  return undefined;
}

/** Stores a transform for the editing language when it differs from what the element shows. */
export function withTransform(element: Element, transform: Transform, locale: string, primary: string): Element {
  const now = element.transform;
  const same = (["x", "y", "width", "height", "rotation", "opacity"] as const).every((k) => Math.abs(now[k] - transform[k]) < 1e-6);
  return same && locale === primary ? element : setBoxInLanguage(element, locale, primary, transform);
}

/** The boxes of the shelf's visible elements, which a fit keeps in view. */
export function visibleShelfBoxes(doc: DesignDocument | null): Rect[] {
  return (doc?.shelf.elements ?? []).filter((e) => !e.hidden).map((e) => e.transform);
}

export function surfaceOfElement(doc: DesignDocument, elementId: string): string {
  return doc.artboards.find((a) => a.elements.some((e) => e.id === elementId))?.id ?? "shelf";
}


export const plain = (e: RichTextElement) => e.runs.map((r) => r.text).join("");
