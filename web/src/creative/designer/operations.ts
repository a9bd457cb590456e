// Element edits of the designer that build new elements or place them.
import { randomId, type IdMaker } from "../document";
import type { Artboard, DesignDocument, Element, RichTextElement } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import type { Rect } from "./layout";

export const NEW_TEXT = "Your headline";

/** How much worse covering a text is than covering a picture or a device: text over text cannot be read. */
const TEXT_WEIGHT = 10;

/**
 * The y with the least overlap with the artboard's content, nearest the preferred y. Texts count
 * more than other content and keep a margin of one step around them, so a new text does not land
 * on the headline when every spot covers something.
 */
export function freeSpot(artboard: Artboard, box: { x: number; width: number; height: number }, preferredY: number): number {
  const area = artboard.width * artboard.height;
  const step = Math.max(8, Math.round(artboard.height / 80));
  const considered = artboard.elements
    .filter((e) => !e.hidden && e.transform.width * e.transform.height < 0.8 * area)
    .map((e) => {
      const r = e.transform as Rect;
      return e.type === "richText"
        ? { rect: { x: r.x, y: r.y - step, width: r.width, height: r.height + 2 * step }, weight: TEXT_WEIGHT }
        : { rect: r, weight: 1 };
    });
  let best = { y: 0, score: Infinity };
  for (let y = 0; y <= Math.max(0, artboard.height - box.height); y += step) {
    const candidate = { x: box.x, y, width: box.width, height: box.height };
    let covered = 0;
    for (const { rect: r, weight } of considered) {
      const w = Math.min(candidate.x + candidate.width, r.x + r.width) - Math.max(candidate.x, r.x);
      const h = Math.min(candidate.y + candidate.height, r.y + r.height) - Math.max(candidate.y, r.y);
      if (w > 0 && h > 0) covered += w * h * weight;
    }
    const score = covered * 1000 + Math.abs(y - preferredY);
    if (score < best.score) best = { y, score };
  }
  return Math.round(best.y);
}

/** The "Text" tool's new text, sized by the artboard; on the shelf it goes to the shelf placement. */
export function newTextElement(at: { artboard: Artboard; shelfAt?: { x: number; y: number } }, target: DesignTarget, createId: IdMaker = randomId): RichTextElement {
  const { artboard } = at;
  const W = artboard.width;
  const H = artboard.height;
  const width = Math.round(W * 0.775);
  const height = Math.round(H * 0.093);
  const centred = Math.round((W - width) / 2);
  const { x, y } = at.shelfAt ?? { x: centred, y: freeSpot(artboard, { x: centred, width, height }, Math.round(H * 0.15)) };
  return {
    id: createId(),
    name: "New text",
    type: "richText",
    transform: { x, y, width, height, rotation: 0, opacity: 1 },
    locked: false,
    hidden: false,
    runs: [
      {
        text: NEW_TEXT,
        fill: { kind: "solid", color: "#ffffff" },
        fontFamily: "Inter",
        fontSize: Math.max(target.minFontSize, Math.round(W * 0.0775)),
        fontWeight: 800,
        italic: false,
        underline: false,
      },
    ],
    align: "center",
    lineHeight: 1.05,
    letterSpacing: -1,
  };
}

export function addToArtboard(doc: DesignDocument, artboardId: string, element: Element): DesignDocument {
  return {
    ...doc,
    artboards: doc.artboards.map((a) => (a.id === artboardId ? { ...a, elements: [...a.elements, element], revision: a.revision + 1 } : a)),
  };
}

export interface MovedElement {
  elementId: string;
  /** Top-left in canvas (scene) design units. */
  scene: { x: number; y: number };
}

type Surface = { elements: Element[]; revision: number };

function editSurface(doc: DesignDocument, id: string, edit: (surface: Surface) => Element[]): DesignDocument {
  const bump = <S extends Surface>(surface: S): S => ({ ...surface, elements: edit(surface), revision: surface.revision + 1 });
  if (id === "shelf") return { ...doc, shelf: bump(doc.shelf) };
  return { ...doc, artboards: doc.artboards.map((a) => (a.id === id ? bump(a) : a)) };
}

/** Moves or copies elements between surfaces; both surfaces' revisions grow by 1. */
export function moveElementsBetween(
  doc: DesignDocument,
  from: string,
  to: string,
  moves: readonly MovedElement[],
  copy: boolean,
  origin: { x: number; y: number },
  createId: IdMaker = randomId,
): DesignDocument {
  const surfaceOf = (id: string): Surface | undefined => (id === "shelf" ? doc.shelf : doc.artboards.find((a) => a.id === id));
  const source = surfaceOf(from);
  if (!source || !surfaceOf(to)) return doc;
  const movedIds = new Set(moves.map((m) => m.elementId));
  const arriving = moves.flatMap((m) => {
    const element = source.elements.find((e) => e.id === m.elementId);
    if (!element) return [];
    const placed = { ...element, transform: { ...element.transform, x: m.scene.x - origin.x, y: m.scene.y - origin.y } };
    return [copy ? { ...structuredClone(placed), id: createId() } : placed];
  });
  const left = editSurface(doc, from, (s) => (copy ? s.elements : s.elements.filter((e) => !movedIds.has(e.id))));
  return editSurface(left, to, (s) => [...s.elements, ...arriving]);
}
