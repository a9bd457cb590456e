// Translating the website's texts from the current language into the others.
import type { SiteState } from "./siteSaving";
import type { SectionTexts } from "../shared/website/websiteModel";

export interface SiteTranslationRequest {
  texts: Record<string, SectionTexts>;
  meta: { title: string; description: string };
}

export interface SiteTranslationResult {
  locale: string;
  texts?: Record<string, SectionTexts>;
  meta?: { title: string; description: string };
}

/** The source language's texts of the current sections that have texts, and its meta. */
export function translationRequest(
  state: SiteState,
  source: string,
): SiteTranslationRequest {
  const draft = state.drafts[source];
  const texts: Record<string, SectionTexts> = {};
  for (const section of state.settings.sections) {
    const own = draft?.texts?.[section.id];
    if (own) texts[section.id] = own;
  }
  return { texts, meta: draft?.meta ?? { title: "", description: "" } };
}

/** Each result replaces, per translated section, its language's texts, and its meta. */
export function mergeTranslations(
  state: SiteState,
  results: readonly SiteTranslationResult[],
): SiteState {
  const drafts = { ...state.drafts };
  for (const result of results) {
    const draft = drafts[result.locale] ?? {};
    drafts[result.locale] = {
      ...draft,
      texts: { ...draft.texts, ...result.texts },
      ...(result.meta ? { meta: result.meta } : {}),
    };
  }
  return { ...state, drafts };
}

/** "Not translated: …" for the languages that failed, or null. */
export function untranslatedWarning(
  failed: readonly string[],
  name: (locale: string) => string,
): string | null {
  return failed.length > 0
    ? `Not translated: ${failed.map(name).join(", ")}`
    : null;
}
