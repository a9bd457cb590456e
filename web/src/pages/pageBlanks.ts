// Blanks in the legal and help documents ("[Company name]") and their filling from the
// project's page variables, the "Company info".
import { appKey } from "../store/identity";
import { blankPlaces, type BlankPlace } from "./blankTokens";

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

export { BLANK } from "./blankTokens";

/** The distinct blank names of a document, in order of first appearance. */
export function blanksOf(markdown: string): string[] {
  return [...new Set(placesOf(markdown).map((place) => place.name))];
}

// The places of the last few documents asked about: the form, the sidebar and the publish
// check ask about the same texts again and again.
const recentPlaces = new Map<string, BlankPlace[]>();

function placesOf(markdown: string): BlankPlace[] {
  const known = recentPlaces.get(markdown);
  if (known) return known;
  const places = blankPlaces(markdown);
  if (recentPlaces.size >= 8) recentPlaces.delete(recentPlaces.keys().next().value!);
  recentPlaces.set(markdown, places);
  return places;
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
  let filled = "";
  let from = 0;
  for (const { start, end, name } of placesOf(markdown)) {
    const value = values.get(name);
    if (value === undefined) continue;
    filled += markdown.slice(from, start);
    filled += /date/i.test(name) && ISO_DAY.test(value) ? longDate(value, locale) : value;
    from = end;
  }
  return from === 0 ? markdown : filled + markdown.slice(from);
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

export interface StoredPage {
  kind: PageKind;
  markdown: string;
  questionnaire?: { companyOrDeveloperName?: string; contactEmail?: string };
}

export interface CompanyInfoField {
  name: string;
  label: string;
  /** Other blank names with the same label ("[YOUR CONTACT EMAIL]" for "Contact email"): one field fills them all. */
  aliases: string[];
  /** Names of the documents that use the blank. */
  usedIn: string[];
}

/**
 * "Company name", "Contact email", then every blank of the documents in order of discovery;
 * blanks whose labels read the same share one field.
 */
export function companyInfoFields(
  pages: readonly StoredPage[],
): CompanyInfoField[] {
  const names: string[] = [...ALWAYS_OFFERED];
  for (const page of pages)
    for (const name of blanksOf(page.markdown))
      if (!names.includes(name)) names.push(name);
  const fields: CompanyInfoField[] = [];
  for (const name of names) {
    const label = variableLabel(name);
    const same = fields.find((f) => f.label === label);
    if (same) same.aliases.push(name);
    else fields.push({ name, label, aliases: [], usedIn: [] });
  }
  for (const field of fields) {
    const all = [field.name, ...field.aliases];
    field.usedIn = pages
      .filter((p) => blanksOf(p.markdown).some((name) => all.includes(name)))
      .map((p) => PAGE_TITLES[p.kind]);
  }
  return fields;
}

export function variableInputType(
  name: string,
  value: string,
): "date" | "email" | "url" | "text" {
  const lower = name.toLowerCase();
  if (lower.includes("date") && (value === "" || ISO_DAY.test(value)))
    return "date";
  if (lower.includes("email")) return "email";
  if (lower.includes("url") || lower.includes("website")) return "url";
  return "text";
}

export function variablePlaceholder(name: string): string | undefined {
  const lower = name.toLowerCase();
  if (lower.includes("email")) return "hello@example.com";
  if (lower.includes("url") || lower.includes("website"))
    return "https://example.com";
  if (lower.includes("address")) return "1 Main Street, Springfield";
  if (lower.includes("country") || lower.includes("jurisdiction"))
    return "Germany";
  if (lower.includes("phone")) return "+1 555 010 0000";
  return undefined;
}

/** The form's first values: stored ones, blanks filled from the first stored questionnaire. */
export function initialCompanyInfo(
  fields: readonly CompanyInfoField[],
  variables: readonly PageVariable[],
  pages: readonly StoredPage[],
): { values: Record<string, string>; changed: boolean } {
  const values: Record<string, string> = {};
  const stored = (name: string) => variables.find((v) => v.name === name && v.value.trim())?.value;
  for (const field of fields)
    values[field.name] =
      [field.name, ...field.aliases].map(stored).find((v) => v !== undefined) ?? "";
  for (const v of variables) values[v.name] ??= v.value;
  const questionnaire = pages.find((p) => p.questionnaire)?.questionnaire;
  let changed = false;
  const fill = (name: string, value: string | undefined) => {
    if (!values[name]?.trim() && value?.trim()) {
      values[name] = value.trim();
      changed = true;
    }
  };
  fill("Company name", questionnaire?.companyOrDeveloperName);
  fill("Contact email", questionnaire?.contactEmail);
  return { values, changed };
}

/** What "pages:setPageVariables" stores: the non-blank values, trimmed; a shared field's value under each of its names. */
export function storedVariables(
  values: Readonly<Record<string, string>>,
  fields: readonly CompanyInfoField[] = [],
): PageVariable[] {
  const all: Record<string, string> = { ...values };
  for (const field of fields)
    for (const alias of field.aliases) all[alias] = values[field.name] ?? "";
  return Object.entries(all)
    .filter(([, value]) => value.trim() !== "")
    .map(([name, value]) => ({ name, value: value.trim() }));
}
