// The style and highlight clipboards of texts: copying a run's look, pasting it on a range or
// the whole text.
import type { DesignDocument, Element, RichTextElement, TextRun } from "../../shared/design/schema";
import { plainText, runAt, stableJson, styleRange, type StylePatch } from "../textRuns";

export interface TextSelection {
  elementId: string;
  start: number;
  end: number;
}

export interface StyleClip {
  run: Omit<TextRun, "text">;
  align: RichTextElement["align"];
  lineHeight: number;
  letterSpacing: number;
}

export type HighlightClip = Pick<TextRun, "fill" | "backgroundColor" | "shadow" | "fontWeight" | "italic" | "underline">;

const PASTED_STYLE = ["fill", "fontFamily", "fontSize", "fontWeight", "italic", "underline", "backgroundColor", "shadow"] as const;
const HIGHLIGHT = ["fill", "backgroundColor", "shadow", "fontWeight", "italic", "underline"] as const;

const length = (text: string) => Array.from(text).length;
const ownSelection = (text: RichTextElement, selection: TextSelection | null) => (selection?.elementId === text.id ? selection : null);

function runAtSelection(text: RichTextElement, selection: TextSelection | null): TextRun {
  const own = ownSelection(text, selection);
  if (!own) return text.runs[0]!;
  return runAt(text.runs, Math.min(own.start, Math.max(0, length(plainText(text)) - 1)))!;
}

function pick<K extends keyof TextRun>(run: TextRun, keys: readonly K[]): Pick<TextRun, K> {
  const out = {} as Pick<TextRun, K>;
  for (const key of keys) if (run[key] !== undefined) out[key] = run[key];
  return out;
}

export function copyStyle(text: RichTextElement, selection: TextSelection | null): StyleClip {
  const { text: _text, ...run } = runAtSelection(text, selection);
  void _text;
  return { run, align: text.align, lineHeight: text.lineHeight, letterSpacing: text.letterSpacing };
}

/** Applies the patch to the selected range of this text, else to all of it. */
function patchText(text: RichTextElement, selection: TextSelection | null, patch: StylePatch): RichTextElement {
  const own = ownSelection(text, selection);
  if (own && own.end > own.start) return styleRange(text, own.start, own.end, patch);
  return styleRange(text, 0, length(plainText(text)), patch);
}

export function pasteStyle(text: RichTextElement, selection: TextSelection | null, clip: StyleClip): RichTextElement {
  const patch: StylePatch = {};
  for (const key of PASTED_STYLE) (patch as Record<string, unknown>)[key] = clip.run[key];
  return { ...patchText(text, selection, patch), align: clip.align, lineHeight: clip.lineHeight, letterSpacing: clip.letterSpacing };
}

/** The emphasised run: the first non-blank one whose look differs from the look of most of the text. */
export function copyHighlight(text: RichTextElement, selection: TextSelection | null): HighlightClip {
  if (ownSelection(text, selection)) return pick(runAtSelection(text, selection), HIGHLIGHT);
  const totals = new Map<string, number>();
  for (const run of text.runs) {
    const key = stableJson(pick(run, HIGHLIGHT));
    totals.set(key, (totals.get(key) ?? 0) + length(run.text));
  }
  const first = stableJson(pick(text.runs[0]!, HIGHLIGHT));
  let majority = first;
  for (const [key, total] of totals) {
    const best = totals.get(majority)!;
    if (total > best || (total === best && majority === first && key !== first)) majority = key;
  }
  const distinctive = text.runs.find((r) => r.text.trim() !== "" && stableJson(pick(r, HIGHLIGHT)) !== majority);
  return pick(distinctive ?? text.runs[0]!, HIGHLIGHT);
}

export function pasteHighlight(text: RichTextElement, selection: TextSelection | null, clip: HighlightClip): RichTextElement {
  const patch: StylePatch = {};
  for (const key of HIGHLIGHT) (patch as Record<string, unknown>)[key] = clip[key];
  return patchText(text, selection, patch);
}

/**
 * Pastes on every selected text: on its selected characters when the text selection is its
 * own, else on its whole text. Answers the same document when no text is selected.
 */
export function pasteOnSelectedTexts(
  doc: DesignDocument,
  selected: readonly string[],
  selection: TextSelection | null,
  paste: (text: RichTextElement, selection: TextSelection | null) => RichTextElement,
): DesignDocument {
  const ids = new Set(selected);
  let changed = false;
  const swap = <S extends { elements: Element[] }>(surface: S): S => {
    if (!surface.elements.some((e) => ids.has(e.id) && e.type === "richText")) return surface;
    changed = true;
    return { ...surface, elements: surface.elements.map((e) => (ids.has(e.id) && e.type === "richText" ? paste(e, selection) : e)) };
  };
  const next = { ...doc, artboards: doc.artboards.map(swap), shelf: swap(doc.shelf) };
  return changed ? next : doc;
}
