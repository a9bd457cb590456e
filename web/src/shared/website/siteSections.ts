// Sections of the hosted website: the catalogue with its labels, new sections, sites and drafts,
// the header's defaults, and copying a section with its texts and images.
import type {
  SectionLayout,
  SectionType,
  SiteDrafts,
  SiteFont,
  SiteHeader,
  SiteHeaderLink,
  SiteLocaleDraft,
  SiteSection,
  SiteSettings,
  SiteTheme,
} from "./siteRecords";
import { SITE_LIMITS } from "./siteRecords";

export interface SectionKind {
  type: SectionType;
  label: string;
  /** First is the default. */
  layouts: readonly SectionLayout[];
}

/** In the order "Add section" offers them. */
export const SECTION_CATALOGUE: readonly SectionKind[] = [
  { type: "hero", label: "Hero", layouts: ["center", "split", "image-left"] },
  {
    type: "features",
    label: "Features",
    layouts: ["rows", "showcase", "grid", "image-left", "image-right"],
  },
  {
    type: "gallery",
    label: "Screenshots",
    layouts: ["strip", "marquee", "grid"],
  },
  { type: "faq", label: "Questions", layouts: [] },
  { type: "banner", label: "Download banner", layouts: [] },
  { type: "text", label: "Text", layouts: [] },
  { type: "comparison", label: "Plan comparison", layouts: [] },
  { type: "reviews", label: "Reviews", layouts: [] },
  { type: "video", label: "Video", layouts: [] },
];

export const LAYOUT_LABELS: Readonly<Record<SectionLayout, string>> = {
  center: "Centered",
  split: "Text beside image",
  "image-left": "Image on the left",
  "image-right": "Image on the right",
  rows: "Rows with images",
  showcase: "Interactive showcase",
  grid: "Grid",
  strip: "Carousel",
  marquee: "Moving gallery",
};

export const FONT_LABELS: Readonly<Record<SiteFont, string>> = {
  modern: "Modern",
  friendly: "Friendly",
  elegant: "Elegant",
  technical: "Technical",
};

export const DEFAULT_THEME: SiteTheme = {
  accent: "#2563eb",
  background: "#ffffff",
  font: "modern",
};

export function sectionKind(type: SectionType): SectionKind {
  return (
    SECTION_CATALOGUE.find((kind) => kind.type === type) ?? {
      type,
      label: type,
      layouts: [],
    }
  );
}

/** Whether the section shows images in its layout ("grid" features show none). */
export function sectionHasImages(
  section: Pick<SiteSection, "type" | "layout">,
): boolean {
  if (section.type === "hero" || section.type === "gallery") return true;
  if (section.type === "features") return (section.layout ?? "rows") !== "grid";
  return false;
}

export type RandomSource = () => number;

export function freshSectionId(random: RandomSource = Math.random): string {
  return random().toString(36).slice(2, 10) || "s";
}

export function newSection(
  type: SectionType,
  random: RandomSource = Math.random,
): SiteSection {
  const section: SiteSection = { id: freshSectionId(random), type };
  const layouts = sectionKind(type).layouts;
  if (layouts.length > 0) section.layout = layouts[0];
  if (type === "hero" || type === "banner") section.stores = true;
  return section;
}

export function logoShown(
  section: Pick<SiteSection, "type" | "logo">,
): boolean {
  return section.logo ?? section.type === "banner";
}

export function emptyDraft(locale: string): SiteLocaleDraft {
  return {
    locale,
    texts: {},
    images: {},
    meta: { title: "", description: "" },
  };
}

export interface HeaderWithDefaults {
  showLogo: boolean;
  showName: boolean;
  languages: boolean;
  button: boolean;
  links: SiteHeaderLink[];
}

export function headerWithDefaults(
  header: SiteHeader | undefined,
  sections: readonly SiteSection[],
): HeaderWithDefaults {
  const defaultLinks: SiteHeaderLink[] = [];
  for (const type of ["features", "faq"] as const) {
    const found = sections.find((section) => section.type === type);
    if (found) defaultLinks.push({ type: "section", id: found.id });
  }
  return {
    showLogo: header?.showLogo ?? true,
    showName: header?.showName ?? true,
    languages: header?.languages ?? false,
    button: header?.button ?? true,
    links: header?.links ?? defaultLinks,
  };
}

/** A fresh id not in `used` (which it joins). */
export function unusedSectionId(used: Set<string>, random: RandomSource): string {
  let id = freshSectionId(random);
  for (let tries = 0; used.has(id); tries++) {
    id = tries < 20 ? freshSectionId(random) : `s${tries}`;
  }
  used.add(id);
  return id;
}

/** A site's settings and drafts after an edit of its sections. */
export interface AppliedTemplate {
  settings: SiteSettings;
  drafts: Record<string, SiteLocaleDraft>;
}

/** Copies a section (with its texts and images in every language) right after itself. */
export function duplicateSection(
  settings: SiteSettings,
  drafts: SiteDrafts,
  sectionId: string,
  random: RandomSource = Math.random,
): AppliedTemplate {
  const index = settings.sections.findIndex(
    (section) => section.id === sectionId,
  );
  if (index < 0 || settings.sections.length >= SITE_LIMITS.sections) {
    return { settings, drafts: { ...drafts } };
  }
  const id = unusedSectionId(
    new Set(settings.sections.map((section) => section.id)),
    random,
  );
  const copy: SiteSection = {
    ...structuredClone(settings.sections[index]!),
    id,
  };
  const sections = [...settings.sections];
  sections.splice(index + 1, 0, copy);
  const nextDrafts: Record<string, SiteLocaleDraft> = {};
  for (const [locale, draft] of Object.entries(drafts)) {
    const next: SiteLocaleDraft = { ...draft };
    if (draft.texts?.[sectionId]) {
      next.texts = {
        ...draft.texts,
        [id]: structuredClone(draft.texts[sectionId]),
      };
    }
    if (draft.images?.[sectionId]) {
      next.images = {
        ...draft.images,
        [id]: structuredClone(draft.images[sectionId]),
      };
    }
    nextDrafts[locale] = next;
  }
  return { settings: { ...settings, sections }, drafts: nextDrafts };
}
