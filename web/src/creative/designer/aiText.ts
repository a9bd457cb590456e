// Entering the AI text tools' answers into the document: suggested headlines and subtitles, and
// translations of every text.
import { randomId, setTextInLanguage, type IdMaker } from "../document";
import type { Artboard, Background, DesignDocument, RichTextElement, Theme } from "../../shared/design/schema";
import { plainText, textInLanguage } from "../textRuns";
import type { Slot } from "./layout";

export const NO_TEXT_TO_TRANSLATE = "Add some text to the screenshots first.";

/** Headline and subtitle colours readable on the background. */
export function textColors(background: Background): { headline: string; subtitle: string } {
  const colours = background.kind === "solid" ? [background.color] : "stops" in background ? background.stops.map((s) => s.color) : [];
  const lights = colours.flatMap((c) => {
    const hex = /^#([0-9a-f]{6}|[0-9a-f]{3})/i.exec(c.trim())?.[1];
    if (!hex) return [];
    const full = hex.length === 3 ? [...hex].map((d) => d + d).join("") : hex;
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16) / 255) as [number, number, number];
    return [0.2126 * r + 0.7152 * g + 0.0722 * b];
  });
  const mean = lights.length > 0 ? lights.reduce((a, b) => a + b, 0) / lights.length : 0;
  return mean > 0.55 ? { headline: "#0f172a", subtitle: "#475569" } : { headline: "#ffffff", subtitle: "#e2e8f0" };
}

interface NewText {
  name: string;
  text: string;
  locale: string;
  font: string;
  size: number;
  weight: number;
  lineHeight: number;
  letterSpacing: number;
  color: string;
  box: { x: number; y: number; width: number; height: number };
}

function suggestionText(t: NewText, createId: IdMaker): RichTextElement {
  return {
    id: createId(),
    name: t.name,
    type: "richText",
    transform: { ...t.box, rotation: 0, opacity: 1 },
    locked: false,
    hidden: false,
    runs: [{ text: t.text, fill: { kind: "solid", color: t.color }, fontFamily: t.font, fontSize: t.size, fontWeight: t.weight, italic: false, underline: false }],
    align: "center",
    lineHeight: t.lineHeight,
    letterSpacing: t.letterSpacing,
    localeText: { [t.locale]: t.text },
  };
}

const largestRun = (t: RichTextElement) => Math.max(...t.runs.map((r) => r.fontSize));

function replaceOnArtboard(artboard: Artboard, headline: string, subtitle: string | undefined, locale: string, primary: string, theme: Theme, createId: IdMaker): Artboard {
  const W = artboard.width;
  const H = artboard.height;
  const colours = textColors(artboard.background);
  const candidates = artboard.elements
    .filter((e): e is RichTextElement => e.type === "richText" && !e.hidden && !e.locked)
    .sort((a, b) => largestRun(b) - largestRun(a) || a.transform.y - b.transform.y);
  let elements = [...artboard.elements];
  let changed = false;
  const setText = (target: RichTextElement, text: string) => {
    if (textInLanguage(target, locale) === text && (locale !== primary || plainText(target) === text)) return;
    elements = elements.map((e) => (e.id === target.id ? setTextInLanguage(target, locale, primary, text) : e));
    changed = true;
  };
  const headSize = Math.round(W * 0.075);
  const headBox = { x: Math.round((W - Math.round(W * 0.8)) / 2), y: Math.round(H * 0.05), width: Math.round(W * 0.8), height: Math.round(headSize * 1.15 * 2) };
  const [first, second] = candidates;
  if (first) setText(first, headline);
  else {
    elements.push(suggestionText({ name: "Headline", text: headline, locale, font: theme.headlineFont, size: headSize, weight: 800, lineHeight: 1.15, letterSpacing: -2, color: colours.headline, box: headBox }, createId));
    changed = true;
  }
  if (subtitle !== undefined && subtitle.trim() !== "") {
    if (second) setText(second, subtitle);
    else {
      const size = Math.round(W * 0.031);
      const height = Math.round(size * 1.4);
      const anchor = first?.transform ?? headBox;
      const y = Math.min(anchor.y + anchor.height + 24, H - height - Math.round(H * 0.05));
      elements.push(suggestionText({ name: "Subtext", text: subtitle, locale, font: theme.bodyFont, size, weight: 500, lineHeight: 1.4, letterSpacing: 0, color: colours.subtitle, box: { x: anchor.x, y, width: anchor.width, height } }, createId));
      changed = true;
    }
  }
  return changed ? { ...artboard, elements, revision: artboard.revision + 1 } : artboard;
}

/** Puts suggestion i into artboard i, replacing its texts or adding new ones. */
export function applySuggestions(doc: DesignDocument, headlines: readonly string[], subtitles: readonly string[] | undefined, locale: string, createId: IdMaker = randomId): DesignDocument {
  return {
    ...doc,
    artboards: doc.artboards.map((artboard, i) => {
      const headline = headlines[i];
      if (!headline || headline.trim() === "") return artboard;
      return replaceOnArtboard(artboard, headline, subtitles?.[i], locale, doc.locale, doc.theme, createId);
    }),
  };
}

/**
 * Puts the suggestions onto the shelf above their artboards' slots (one commit's document), for
 * the user to drag in: each group sits just above the artboard's label, or above shelf elements
 * already there. Texts carry the primary language.
 */
export function addSuggestionsToShelf(
  doc: DesignDocument,
  headlines: readonly string[],
  subtitles: readonly string[] | undefined,
  slots: readonly Slot[],
  scale: number,
  createId: IdMaker = randomId,
): DesignDocument {
  const shelf = [...doc.shelf.elements];
  const added = shelf.length;
  doc.artboards.forEach((artboard, i) => {
    const headline = headlines[i];
    const slot = slots.find((s) => s.id === artboard.id);
    if (!headline || headline.trim() === "" || !slot) return;
    const subtitle = subtitles?.[i]?.trim() ? subtitles[i]! : undefined;
    const W = artboard.width;
    const colours = textColors(artboard.background);
    const headSize = Math.round(W * 0.075);
    const subSize = Math.round(W * 0.031);
    const headHeight = Math.round(headSize * 1.15);
    const subHeight = Math.round(subSize * 1.4);
    const group = headHeight + (subtitle !== undefined ? 24 + subHeight : 0);
    const width = Math.round(W * 0.8);
    const x = Math.round(slot.x + (W - width) / 2);
    let y = Math.round(92 / scale - 36 / scale - 24 - group);
    for (let tries = 0; tries <= shelf.length; tries++) {
      const box = { x, y, width, height: group };
      const overlapping = shelf.filter((e) => overlaps(e.transform, box));
      if (overlapping.length === 0) break;
      y = Math.min(...overlapping.map((e) => e.transform.y)) - 24 - group;
    }
    const common = { locale: doc.locale, lineHeight: 0, letterSpacing: 0 };
    shelf.push(
      suggestionText({ ...common, name: "AI headline", text: headline, font: doc.theme.headlineFont, size: headSize, weight: 800, lineHeight: 1.15, letterSpacing: -2, color: colours.headline, box: { x, y, width, height: headHeight } }, createId),
    );
    if (subtitle !== undefined) {
      shelf.push(
        suggestionText({ ...common, name: "AI subtext", text: subtitle, font: doc.theme.bodyFont, size: subSize, weight: 500, lineHeight: 1.4, color: colours.subtitle, box: { x, y: y + headHeight + 24, width, height: subHeight } }, createId),
      );
    }
  });
  if (shelf.length === added) return doc;
  return { ...doc, shelf: { elements: shelf, revision: doc.shelf.revision + 1 } };
}

const overlaps = (a: { x: number; y: number; width: number; height: number }, b: { x: number; y: number; width: number; height: number }) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Every non-empty text of the artboards as the translation function takes them; fails when there is none. */
export function textsToTranslate(doc: DesignDocument): { id: string; text: string }[] {
  const texts = doc.artboards.flatMap((a) =>
    a.elements.flatMap((e) => (e.type === "richText" && plainText(e).trim() !== "" ? [{ id: `${a.id}/${e.id}`, text: plainText(e).trim() }] : [])),
  );
  if (texts.length === 0) throw new Error(NO_TEXT_TO_TRANSLATE);
  return texts;
}

/** Each returned text becomes its element's text in that language; an artboard that changed gets revision + 1, once. */
export function applyTranslations(doc: DesignDocument, results: readonly { locale: string; screenshotTexts: { id: string; text: string }[] }[]): DesignDocument {
  const artboards = doc.artboards.map((a) => {
    let changed = false;
    let elements = a.elements;
    for (const result of results) {
      if (result.locale === doc.locale) continue;
      for (const { id, text } of result.screenshotTexts) {
        const [artboardId, elementId] = id.split("/");
        if (artboardId !== a.id) continue;
        elements = elements.map((e) => {
          if (e.id !== elementId || e.type !== "richText" || e.localeText?.[result.locale] === text) return e;
          changed = true;
          return setTextInLanguage(e, result.locale, doc.locale, text);
        });
      }
    }
    return changed ? { ...a, elements, revision: a.revision + 1 } : a;
  });
  return { ...doc, artboards };
}
