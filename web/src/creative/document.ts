// Document operations shared by every editor. Each answers a new document,
// artboard or layer and leaves its input unchanged.
import type { Artboard, DesignDocument, Element, LocaleBox, RichTextElement, Transform } from "../shared/design/schema";
import { DEFAULT_THEME } from "../shared/design/schema";
import { targetOrFallback } from "../shared/design/targets";
import { replaceText } from "./textRuns";

export const DEFAULT_ARTBOARD_BASE = "Screenshot";
export const MAX_ARTBOARD_NAME = 80;

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The base name without trailing " copy" words and number. */
function artboardBaseName(base: string): string {
  const stripped = base.replace(/(\s+copy)+\s*$/i, "").replace(/\s*\d+\s*$/, "").trim();
  return stripped || DEFAULT_ARTBOARD_BASE;
}

export function nextArtboardName(namesInUse: readonly string[], base: string = DEFAULT_ARTBOARD_BASE): string {
  const root = artboardBaseName(base);
  const pattern = new RegExp(`^${escapeRegExp(root)}(?:\\s+(\\d+))?(?:\\s+copy)*$`, "i");
  let highest = 0;
  for (const name of namesInUse) {
    const match = pattern.exec(name.trim());
    if (match) highest = Math.max(highest, match[1] ? Number(match[1]) : 1);
  }
  return `${root} ${highest + 1}`;
}

export function newBlankArtboard(
  doc: Pick<DesignDocument, "target" | "theme" | "artboards">,
  id: string,
): Artboard {
  const target = targetOrFallback(doc.target);
  return {
    id,
    name: nextArtboardName(doc.artboards.map((a) => a.name)),
    width: target.width,
    height: target.height,
    background: { kind: "solid", color: doc.theme?.colors[0] ?? DEFAULT_THEME.colors[0]! },
    elements: [],
    revision: 0,
  };
}

export type IdMaker = () => string;
export const randomId: IdMaker = () => crypto.randomUUID();

export function duplicateArtboard(
  artboard: Artboard,
  id: string,
  namesInUse: readonly string[] = [artboard.name],
  makeId: IdMaker = randomId,
): Artboard {
  const copy = structuredClone(artboard);
  return {
    ...copy,
    id,
    revision: 0,
    name: nextArtboardName(namesInUse, artboard.name),
    elements: copy.elements.map((e) => ({ ...e, id: makeId() })),
  };
}

export function insertArtboard(doc: DesignDocument, artboard: Artboard, position: number): DesignDocument {
  if (doc.artboards.some((a) => a.id === artboard.id)) return doc;
  const at = Math.min(doc.artboards.length, Math.max(0, Math.trunc(position) || 0));
  const artboards = [...doc.artboards];
  artboards.splice(at, 0, artboard);
  return { ...doc, artboards };
}

export function removeArtboard(doc: DesignDocument, id: string): DesignDocument {
  if (doc.artboards.length <= 1 || !doc.artboards.some((a) => a.id === id)) return doc;
  return { ...doc, artboards: doc.artboards.filter((a) => a.id !== id) };
}

export function moveArtboard(doc: DesignDocument, id: string, direction: "left" | "right"): DesignDocument {
  const from = doc.artboards.findIndex((a) => a.id === id);
  const to = from + (direction === "left" ? -1 : 1);
  if (from < 0 || to < 0 || to >= doc.artboards.length) return doc;
  const artboards = [...doc.artboards];
  [artboards[from], artboards[to]] = [artboards[to]!, artboards[from]!];
  return { ...doc, artboards };
}

/** Cuts to `max` code points, so a name never ends in half a surrogate pair. */
export function cutCodePoints(text: string, max: number): string {
  const points = Array.from(text);
  return points.length <= max ? text : points.slice(0, max).join("");
}

export function renameArtboard(artboard: Artboard, name: string): Artboard {
  const next = cutCodePoints(name.trim(), MAX_ARTBOARD_NAME);
  if (!next || next === artboard.name) return artboard;
  return { ...artboard, name: next, revision: artboard.revision + 1 };
}

// Language variants --------------------------------------------------------

export function setTextInLanguage(
  layer: RichTextElement,
  language: string,
  primary: string,
  text: string,
): RichTextElement {
  if (language === primary) return replaceText(layer, text);
  return { ...layer, localeText: { ...layer.localeText, [language]: text } };
}

export function setBoxInLanguage<E extends Element>(
  layer: E,
  language: string,
  primary: string,
  box: Transform,
): E {
  if (language === primary) return { ...layer, transform: box };
  const { opacity, ...rest } = box;
  return {
    ...layer,
    transform: { ...layer.transform, opacity },
    localeTransform: { ...layer.localeTransform, [language]: rest },
  };
}

export function resetBoxInLanguage<E extends Element>(layer: E, language: string): E {
  if (!layer.localeTransform || !(language in layer.localeTransform)) return layer;
  const rest = Object.fromEntries(Object.entries(layer.localeTransform).filter(([k]) => k !== language));
  const next: E = { ...layer, localeTransform: rest };
  if (Object.keys(rest).length === 0) delete next.localeTransform;
  return next;
}

export function hasOwnBox(layer: Element, language: string): boolean {
  return layer.localeTransform?.[language] !== undefined;
}

export function hasVariant(layer: Element, language: string, primary: string): boolean {
  if (language === primary) return false;
  if (hasOwnBox(layer, language)) return true;
  return layer.type === "richText" && layer.localeText?.[language] !== undefined;
}

export function artboardsHaveVariants(artboards: readonly Artboard[], language: string, primary: string): boolean {
  return artboards.some((a) => a.elements.some((e) => hasVariant(e, language, primary)));
}

/** The layer as shown in a language: variant text with primary styling, then the language's box. */
export function layerInLanguage<E extends Element>(layer: E, language: string, primary: string): E {
  if (language === primary) return layer;
  let shown: E = layer;
  if (shown.type === "richText") {
    const text = shown.localeText?.[language];
    if (text !== undefined) shown = { ...shown, runs: replaceText(shown, text).runs };
  }
  const box: LocaleBox | undefined = shown.localeTransform?.[language];
  if (box) {
    const defined = Object.fromEntries(Object.entries(box).filter(([, v]) => v !== undefined));
    shown = { ...shown, transform: { ...shown.transform, ...defined } };
  }
  return shown;
}

export function artboardInLanguage(artboard: Artboard, language: string, primary: string): Artboard {
  if (language === primary) return artboard;
  return { ...artboard, elements: artboard.elements.map((e) => layerInLanguage(e, language, primary)) };
}

// Asset references -----------------------------------------------------------

export function isLibraryAssetId(id: string): boolean {
  return id !== "" && !id.startsWith("builtin:") && !id.startsWith("local:");
}

export function elementAssetIds(element: Element): string[] {
  switch (element.type) {
    case "image":
    case "video":
      return [element.assetId];
    case "particles":
      return element.assetId ? [element.assetId] : [];
    case "deviceFrame":
      return [element.screenshotAssetId, element.screenVideoAssetId].filter((x): x is string => !!x);
    case "shader":
      return element.textures ?? [];
    case "scene3d":
      return [element.renderAssetId, element.scene.screenshotAssetId].filter((x): x is string => !!x);
    default:
      return [];
  }
}

/** Distinct project asset ids of the artboards and shelf, in first-seen order. */
export function referencedAssets(doc: Pick<DesignDocument, "artboards" | "shelf">): string[] {
  const seen = new Set<string>();
  const layers = [...doc.artboards.flatMap((a) => a.elements), ...doc.shelf.elements];
  for (const layer of layers) for (const id of elementAssetIds(layer)) if (isLibraryAssetId(id)) seen.add(id);
  return [...seen];
}
