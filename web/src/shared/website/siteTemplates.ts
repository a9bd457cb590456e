// The page templates of the hosted website, a new site laid out from one, and laying one over a
// site with starter texts.
import type {
  SectionLayout,
  SectionTexts,
  SectionType,
  SiteDrafts,
  SiteLocaleDraft,
  SiteSection,
  SiteSettings,
  TemplateId,
} from "./siteRecords";
import {
  DEFAULT_THEME,
  emptyDraft,
  newSection,
  unusedSectionId,
  type AppliedTemplate,
  type RandomSource,
} from "./siteSections";
import { starterTexts } from "./starterPhrases";

export interface SiteTemplate {
  id: TemplateId;
  label: string;
  description: string;
  sections: readonly (readonly [SectionType, SectionLayout?])[];
}

export const SITE_TEMPLATES: readonly SiteTemplate[] = [
  {
    id: "spotlight",
    label: "Spotlight",
    description: "A clear introduction with features and answers.",
    sections: [["hero", "center"], ["features", "rows"], ["faq"], ["banner"]],
  },
  {
    id: "gallery",
    label: "Gallery",
    description: "Let screenshots tell the story.",
    sections: [
      ["hero", "split"],
      ["gallery"],
      ["features", "grid"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "minimal",
    label: "Minimal",
    description: "Only the essentials, on one short page.",
    sections: [["hero", "center"], ["features", "grid"], ["banner"]],
  },
  {
    id: "game",
    label: "Game",
    description: "Show the gameplay and invite people to play.",
    sections: [
      ["hero", "split"],
      ["gallery"],
      ["features", "grid"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "productivity",
    label: "Productivity",
    description: "Explain the benefits and compare your plans.",
    sections: [
      ["hero", "image-left"],
      ["features", "rows"],
      ["comparison"],
      ["faq"],
      ["banner"],
    ],
  },
  {
    id: "fitness",
    label: "Fitness",
    description: "Show the routine and make getting started easy.",
    sections: [
      ["hero", "split"],
      ["features", "image-right"],
      ["gallery"],
      ["faq"],
      ["banner"],
    ],
  },
];

export function findTemplate(id: string): SiteTemplate | undefined {
  return SITE_TEMPLATES.find((template) => template.id === id);
}

function templateSections(
  id: TemplateId,
  random: RandomSource,
  used: Set<string> = new Set(),
): SiteSection[] {
  const template = findTemplate(id)!;
  return template.sections.map(([type, layout]) => {
    const section = newSection(type, random);
    if (used.has(section.id)) section.id = unusedSectionId(used, random);
    else used.add(section.id);
    if (layout) section.layout = layout;
    return section;
  });
}

export function newSite(random: RandomSource = Math.random): SiteSettings {
  return {
    theme: { ...DEFAULT_THEME },
    sections: templateSections("spotlight", random),
    links: {},
    appLinks: {},
    seo: {},
  };
}

function withoutUndefined<T extends object>(record: T): T {
  return Object.fromEntries(
    Object.entries(record).filter(([, v]) => v !== undefined),
  ) as T;
}

function hasValue(value: string | readonly unknown[] | undefined): boolean {
  if (value === undefined) return false;
  return typeof value === "string" ? value.trim() !== "" : value.length > 0;
}

/**
 * Lays the template's sections over the site: each template section takes the first unused
 * existing section of its type (keeping its id and background), unmatched sections are dropped
 * from the page (their drafts stay). With starter text, empty headings and bodies are filled.
 */
export function applyTemplate(
  settings: SiteSettings,
  drafts: SiteDrafts,
  templateId: TemplateId,
  locales: readonly string[],
  withStarterText: boolean,
  random: RandomSource = Math.random,
): AppliedTemplate {
  const taken = new Set<string>();
  const used = new Set(settings.sections.map((section) => section.id));
  const sections = templateSections(templateId, random, used).map((fresh) => {
    const existing = settings.sections.find(
      (s) => s.type === fresh.type && !taken.has(s.id),
    );
    if (!existing) return fresh;
    taken.add(existing.id);
    return withoutUndefined({
      ...existing,
      ...fresh,
      id: existing.id,
      background: existing.background,
    });
  });
  const nextDrafts: Record<string, SiteLocaleDraft> = { ...drafts };
  if (withStarterText) {
    for (const locale of locales) {
      const starters = starterTexts(templateId, locale);
      if (!starters) continue;
      const draft = drafts[locale] ?? emptyDraft(locale);
      const texts = { ...draft.texts };
      for (const section of sections) {
        const starter = starters[section.type];
        if (!starter) continue;
        const current = texts[section.id] ?? {};
        const merged: SectionTexts = { ...current };
        if (!hasValue(current.heading)) merged.heading = starter.heading;
        if (starter.body !== undefined && !hasValue(current.body))
          merged.body = starter.body;
        texts[section.id] = merged;
      }
      nextDrafts[locale] = { ...draft, texts };
    }
  }
  return { settings: { ...settings, sections }, drafts: nextDrafts };
}
