// The website header's links: what "Add" offers and how the rows are named.
import { PAGE_TITLES } from "./pageBlanks";
import {
  LEGAL_PAGES,
  freshSectionId,
  headerWithDefaults,
  sectionKind,
  type HeaderWithDefaults,
  type RandomSource,
  type SectionTexts,
  type SiteHeaderLink,
  type SiteSettings,
} from "../shared/website/websiteModel";

export interface HeaderLinkChoice {
  label: string;
  link: SiteHeaderLink;
  /** The first entry of a new group in the menu. */
  separated?: boolean;
}

/** The header as edited: the stored header with its defaults filled in. */
export function editableHeader(settings: SiteSettings): HeaderWithDefaults {
  return headerWithDefaults(settings.header, settings.sections);
}

/**
 * What "Add" offers: the sections other than the hero that are not linked yet (named by their
 * heading in the current language), then the documents not linked yet, then a custom link.
 */
export function headerLinkChoices(
  settings: SiteSettings,
  texts: Readonly<Record<string, SectionTexts>> | undefined,
  random: RandomSource = Math.random,
): HeaderLinkChoice[] {
  const links = editableHeader(settings).links;
  const linkedSections = new Set(
    links.flatMap((l) => (l.type === "section" ? [l.id] : [])),
  );
  const linkedPages = new Set(
    links.flatMap((l) => (l.type === "page" ? [l.page] : [])),
  );
  const choices: HeaderLinkChoice[] = settings.sections
    .filter((s) => s.type !== "hero" && !linkedSections.has(s.id))
    .map((s) => ({
      label: texts?.[s.id]?.heading?.trim() || sectionKind(s.type).label,
      link: { type: "section", id: s.id },
    }));
  LEGAL_PAGES.filter((page) => !linkedPages.has(page)).forEach((page, i) =>
    choices.push({
      label: PAGE_TITLES[page],
      link: { type: "page", page },
      separated: i === 0 && choices.length > 0,
    }),
  );
  choices.push({
    label: "Custom link",
    link: { type: "custom", id: freshSectionId(random), url: "", labels: {} },
    separated: choices.length > 0,
  });
  return choices;
}
