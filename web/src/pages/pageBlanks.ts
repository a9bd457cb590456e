// Blanks in the legal and help documents ("[Company name]") and their filling from the
// project's page variables, the "Company info".
import { appKey } from "../store/identity";

export const PAGE_KINDS = ["privacy", "terms", "support"] as const;
export type PageKind = (typeof PAGE_KINDS)[number];

export const PAGE_TITLES: Readonly<Record<PageKind, string>> = {
  privacy: "Privacy Policy",
  terms: "Terms of Service",
  support: "Support",
};

export const ALWAYS_OFFERED = ["Company name", "Contact email"] as const;

export interface PageVariable {
  name: string;
  value: string;
}

// A name of 2 to 64 characters without brackets or line breaks, not followed by "(" or "[".
const BLANK = /\[([^[\]\n\r]{2,64})\](?![([])/g;

/** The distinct blank names of a document, in order of first appearance. */
export function blanksOf(markdown: string): string[] {
  const names: string[] = [];
  for (const match of markdown.matchAll(BLANK)) {
    const name = match[1]!;
    if (name !== name.trim() || names.includes(name)) continue;
    names.push(name);
  }
  return names;
}

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A date value written long (day, month name, year) in the locale, for that day at 00:00 UTC. */
export function longDate(value: string, locale: string): string {
  const match = ISO_DAY.exec(value);
  if (!match) return value;
  const time = Date.UTC(
    Number(match[1]),
    Number(match[2]) - 1,
    Number(match[3]),
  );
  try {
    return new Intl.DateTimeFormat(locale, {
      dateStyle: "long",
      timeZone: "UTC",
    }).format(time);
  } catch {
    return value;
  }
}

/** Replaces each blank whose variable has a non-blank value; others stay as they are. */
export function fillBlanks(
  markdown: string,
  variables: readonly PageVariable[],
  locale: string,
): string {
  const values = new Map<string, string>();
  for (const variable of variables) {
    const value = variable.value.trim();
    if (value) values.set(variable.name, value);
  }
  return markdown.replace(BLANK, (whole, name: string) => {
    if (name !== name.trim()) return whole;
    const value = values.get(name);
    if (value === undefined) return whole;
    return /date/i.test(name) && ISO_DAY.test(value)
      ? longDate(value, locale)
      : value;
  });
}

/** Distinct blank names over the documents that have no non-blank value. */
export function missingBlanks(
  documents: readonly string[],
  variables: readonly PageVariable[],
): string[] {
  const filled = new Set(
    variables.filter((v) => v.value.trim()).map((v) => v.name),
  );
  const names = new Set(documents.flatMap(blanksOf));
  return [...names].filter((name) => !filled.has(name));
}

export const PAGE_VIEWS = [
  "site",
  "privacy",
  "terms",
  "support",
  "details",
] as const;
export type PagesView = (typeof PAGE_VIEWS)[number];

const viewKey = (projectId: string) => appKey(`pages-view:${projectId}`);

export function rememberedView(projectId: string): PagesView {
  try {
    const stored = localStorage.getItem(viewKey(projectId));
    return PAGE_VIEWS.find((view) => view === stored) ?? "site";
  } catch {
    return "site";
  }
}

/** Stores the view the Pages section opens on next time for this project. */
export function rememberView(projectId: string, view: PagesView): void {
  try {
    localStorage.setItem(viewKey(projectId), view);
  } catch {
    // The view is only a convenience.
  }
}

/** The label of a Company info field: the name without a leading "your ", in sentence case. */
export function variableLabel(name: string): string {
  const bare = name.replace(/^your /i, "").toLowerCase();
  return bare.charAt(0).toUpperCase() + bare.slice(1);
}

const CONTROL_REPLACEMENTS: Readonly<Record<number, string>> = {
  0x13: "–",
  0x14: "-",
  0x18: "‘",
  0x19: "’",
  0x1c: "“",
  0x1d: "”",
};

/**
 * Cleans document text from the backend or a linked file: stray control characters of pasted
 * or generated text become the punctuation they stood for or are removed, and an em dash with
 * the blanks around it becomes " - ".
 */
export function cleanDocumentText(markdown: string): string {
  let text = "";
  for (const ch of markdown) {
    const code = ch.codePointAt(0)!;
    const replacement = CONTROL_REPLACEMENTS[code];
    if (replacement !== undefined) text += replacement;
    else if (code <= 0x1f && code !== 0x09 && code !== 0x0a && code !== 0x0d)
      continue;
    else text += ch;
  }
  return text.replace(/[ \t]*—[ \t]*/g, " - ");
}
