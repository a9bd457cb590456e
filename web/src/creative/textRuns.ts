// Editing the runs of a text layer while keeping their styling. Positions count
// code points, so an edit never splits a surrogate pair.
import type { RichTextElement, TextRun } from "../shared/design/schema";

export type RunStyle = Omit<TextRun, "text">;
export type StylePatch = { [K in keyof RunStyle]?: RunStyle[K] | undefined };

const chars = (text: string) => Array.from(text);

export function plainText(layer: Pick<RichTextElement, "runs">): string {
  return layer.runs.map((r) => r.text).join("");
}

export function textInLanguage(layer: RichTextElement, language: string): string {
  return layer.localeText?.[language] ?? plainText(layer);
}

/** The run holding the character at `index`, or the last run at or past the end. */
export function runAt(runs: readonly TextRun[], index: number): TextRun | undefined {
  let start = 0;
  for (const run of runs) {
    const end = start + chars(run.text).length;
    if (index < end) return run;
    start = end;
  }
  return runs[runs.length - 1];
}

/** JSON with keys in order and unset fields left out, for comparing records by value. */
export function stableJson(value: unknown): string {
  if (value === null || typeof value !== "object") return JSON.stringify(value) ?? "undefined";
  if (Array.isArray(value)) return `[${value.map(stableJson).join(",")}]`;
  const entries = Object.entries(value as Record<string, unknown>)
    .filter(([, v]) => v !== undefined)
    .sort(([a], [b]) => (a < b ? -1 : 1));
  return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${stableJson(v)}`).join(",")}}`;
}

export function sameStyle(a: TextRun, b: TextRun): boolean {
  return (
    a.fontFamily === b.fontFamily &&
    a.fontSize === b.fontSize &&
    a.fontWeight === b.fontWeight &&
    a.italic === b.italic &&
    a.underline === b.underline &&
    a.backgroundColor === b.backgroundColor &&
    stableJson(a.shadow) === stableJson(b.shadow) &&
    stableJson(a.fill) === stableJson(b.fill)
  );
}

/** Drops empty runs and joins neighbours of one style; never answers an empty list. */
export function mergeRuns(runs: readonly TextRun[], fallback: TextRun): TextRun[] {
  const merged: TextRun[] = [];
  for (const run of runs) {
    if (run.text === "") continue;
    const last = merged[merged.length - 1];
    if (last && sameStyle(last, run)) merged[merged.length - 1] = { ...last, text: last.text + run.text };
    else merged.push(run);
  }
  return merged.length > 0 ? merged : [{ ...fallback, text: "" }];
}

/** Pieces of the runs covering code points [from, to). */
function slice(runs: readonly TextRun[], from: number, to: number): TextRun[] {
  const out: TextRun[] = [];
  let start = 0;
  for (const run of runs) {
    const c = chars(run.text);
    const end = start + c.length;
    const a = Math.max(from, start);
    const b = Math.min(to, end);
    if (a < b) out.push({ ...run, text: c.slice(a - start, b - start).join("") });
    start = end;
  }
  return out;
}

export function replaceRunsText(runs: readonly TextRun[], text: string): TextRun[] {
  const first = runs[0];
  if (!first) throw new Error("A text layer needs at least one run");
  const old = chars(runs.map((r) => r.text).join(""));
  const next = chars(text);
  if (old.join("") === text) return [...runs];
  let prefix = 0;
  while (prefix < old.length && prefix < next.length && old[prefix] === next[prefix]) prefix++;
  let suffix = 0;
  while (
    suffix < old.length - prefix &&
    suffix < next.length - prefix &&
    old[old.length - 1 - suffix] === next[next.length - 1 - suffix]
  )
    suffix++;
  const style = prefix > 0 ? (runAt(runs, prefix - 1) ?? first) : first;
  const middle = next.slice(prefix, next.length - suffix).join("");
  const pieces = [
    ...slice(runs, 0, prefix),
    { ...style, text: middle },
    ...slice(runs, old.length - suffix, old.length),
  ].filter((r) => r.text !== "");
  if (pieces.length === 0) return [{ ...first, text }];
  return mergeRuns(pieces, first);
}

export function replaceText(layer: RichTextElement, text: string): RichTextElement {
  if (plainText(layer) === text) return layer;
  return { ...layer, runs: replaceRunsText(layer.runs, text) };
}

function applyPatch(run: TextRun, patch: StylePatch): TextRun {
  const next: Record<string, unknown> = { ...run };
  for (const [key, value] of Object.entries(patch)) {
    if (key === "text") continue;
    if (value === undefined) {
      if (key === "backgroundColor" || key === "shadow") delete next[key];
    } else {
      next[key] = value;
    }
  }
  return next as TextRun;
}

/** Styles code points [start, end) of the layer's text. */
export function styleRange(
  layer: RichTextElement,
  start: number,
  end: number,
  patch: StylePatch,
): RichTextElement {
  const length = chars(plainText(layer)).length;
  const clamp = (n: number) => Math.min(length, Math.max(0, Math.trunc(n)));
  const from = clamp(start);
  const to = clamp(end);
  if (from >= to) return layer;
  const styled = [
    ...slice(layer.runs, 0, from),
    ...slice(layer.runs, from, to).map((r) => applyPatch(r, patch)),
    ...slice(layer.runs, to, length),
  ];
  return { ...layer, runs: mergeRuns(styled, layer.runs[0]!) };
}

/** The run given to a text layer stored without any. */
export const REPAIR_RUN: TextRun = {
  text: "",
  fill: { kind: "solid", color: "#ffffff" },
  fontFamily: "Inter",
  fontSize: 48,
  fontWeight: 600,
  italic: false,
  underline: false,
};
