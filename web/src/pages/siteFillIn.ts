// "Fill in with AI": which parts the user already filled, the screenshots offered to the AI,
// the automatic picture assignment, the logo's dominant colour and merging the answer.
import type { DraftBody, SiteState } from "./siteSaving";
import { imageFor, type ProjectAsset, type ProjectStores } from "./siteImages";
import {
  DEFAULT_THEME,
  freshSectionId,
  type SectionLayout,
  type SectionTexts,
  type SectionType,
  type SiteImage,
  type SiteSection,
  type SiteTheme,
} from "../shared/website/websiteModel";

export type FillPart = "sections" | "images" | "look" | "seo";

export const FILL_PART_LABELS: Readonly<Record<FillPart, string>> = {
  sections: "Sections and texts",
  images: "Images",
  look: "Colors and font",
  seo: "SEO",
};

export const FALLBACK_COLOR = "#0b1220";

/** The parts the current language already has, which start unticked. */
export function filledParts(state: SiteState, locale: string): Set<FillPart> {
  const draft = state.drafts[locale];
  const filled = new Set<FillPart>();
  const texts = Object.values(draft?.texts ?? {});
  if (
    texts.some(
      (t) => t.heading?.trim() || t.body?.trim() || (t.items?.length ?? 0) > 0,
    )
  )
    filled.add("sections");
  if (Object.values(draft?.images ?? {}).some((list) => list.length > 0))
    filled.add("images");
  const theme = state.settings.theme;
  if (
    theme.accent !== DEFAULT_THEME.accent ||
    theme.background !== DEFAULT_THEME.background ||
    theme.font !== DEFAULT_THEME.font ||
    theme.backgroundImageAssetId
  )
    filled.add("look");
  if (draft?.meta?.title?.trim() || draft?.meta?.description?.trim())
    filled.add("seo");
  return filled;
}

/** Screenshots and renders for the AI, best first: own language, screenshots, made here. */
export function rankedScreenshots(
  assets: readonly ProjectAsset[],
  locale: string,
): ProjectAsset[] {
  const scored = assets
    .filter(
      (a) =>
        !a.logo &&
        !a.missing &&
        a.url &&
        a.kind !== "image" &&
        a.kind !== "video",
    )
    .map((asset, index) => ({
      asset,
      index,
      score:
        (asset.locale && asset.locale !== locale ? 4 : 0) +
        (asset.kind !== "screenshot" ? 2 : 0) +
        (asset.origin === "asc" || asset.origin === "play" ? 1 : 0),
    }))
    .filter((s) => s.score < 4);
  scored.sort((a, b) => a.score - b.score || a.index - b.index);
  return scored.map((s) => s.asset);
}

function pictureCount(
  section: SiteSection,
  texts: SectionTexts | undefined,
): number {
  switch (section.type) {
    case "hero":
      return section.layout === "split" || section.layout === "image-left"
        ? 2
        : 3;
    case "features":
      return section.layout === "grid"
        ? 0
        : Math.max(texts?.items?.length ?? 0, 3);
    case "gallery":
      return 6;
    default:
      return 0;
  }
}

/** Pictures for each section from the ranked list: the gallery first, the others in order. */
export function automaticImages(
  sections: readonly SiteSection[],
  texts: Readonly<Record<string, SectionTexts>>,
  ranked: readonly ProjectAsset[],
  stores: ProjectStores,
): Record<string, SiteImage[]> {
  const result: Record<string, SiteImage[]> = {};
  let next = 0;
  const take = (section: SiteSection) => {
    const count = pictureCount(section, texts[section.id]);
    result[section.id] = ranked
      .slice(next, next + count)
      .map((a) => imageFor(a, stores));
    next = Math.min(ranked.length, next + count);
  };
  const gallery = sections.find((s) => s.type === "gallery");
  if (gallery) take(gallery);
  for (const section of sections) if (section !== gallery) take(section);
  return result;
}

function hsvToHex(h: number, s: number, v: number): string {
  const f = (n: number) => {
    const k = (n + h / 60) % 6;
    return v - v * s * Math.max(0, Math.min(k, 4 - k, 1));
  };
  return `#${[f(5), f(3), f(1)]
    .map((c) =>
      Math.round(c * 255)
        .toString(16)
        .padStart(2, "0"),
    )
    .join("")}`;
}

function rgbToHsv(r: number, g: number, b: number): [number, number, number] {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  let h = 0;
  if (d > 0) {
    if (max === r) h = ((g - b) / d) % 6;
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
  }
  return [h, max === 0 ? 0 : d / max, max];
}

/** The dark brand colour of a logo's RGBA pixels (drawn at 24 × 24). */
export function dominantColor(pixels: ArrayLike<number>): string {
  const buckets = Array.from({ length: 12 }, () => ({
    weight: 0,
    hue: 0,
    saturation: 0,
  }));
  let valueSum = 0;
  let counted = 0;
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    if (pixels[i + 3]! < 128) continue;
    const [h, s, v] = rgbToHsv(
      pixels[i]! / 255,
      pixels[i + 1]! / 255,
      pixels[i + 2]! / 255,
    );
    valueSum += v;
    counted += 1;
    if (s < 0.15) continue;
    const weight = s * s * Math.max(v, 0.05) ** 3;
    const bucket = buckets[Math.min(11, Math.floor((h / 360) * 12))]!;
    bucket.weight += weight;
    bucket.hue += weight * h;
    bucket.saturation += weight * s;
  }
  let best = -1;
  buckets.forEach((b, i) => {
    if (b.weight > 0 && (best < 0 || b.weight > buckets[best]!.weight))
      best = i;
  });
  if (counted === 0 || best < 0) return FALLBACK_COLOR;
  const b = buckets[best]!;
  const saturation = Math.min(0.8, Math.max(0.4, b.saturation / b.weight));
  const value = Math.min(0.38, 0.22 + (valueSum / counted) * 0.3);
  return hsvToHex(b.hue / b.weight, saturation, value);
}

export interface FillInSection {
  type: SectionType;
  layout?: SectionLayout;
  stores?: boolean;
  backgroundColor?: string;
  heading?: string;
  body?: string;
  items?: { title: string; text: string }[];
  imageAssetIds?: string[];
}

export interface FillInAnswer {
  sections: FillInSection[];
  meta?: { title: string; description: string };
  look?: Partial<SiteTheme>;
}

/** Pairs each answered section with the first current one of its type not yet taken. */
function matchSections(
  current: readonly SiteSection[],
  answered: readonly FillInSection[],
) {
  const taken = new Set<string>();
  return answered.map((a) => {
    const found = current.find((s) => s.type === a.type && !taken.has(s.id));
    if (found) taken.add(found.id);
    return found;
  });
}

/** The state after a fill-in answer, for the ticked parts of the current language. */
export function applyFillIn(
  state: SiteState,
  answer: FillInAnswer,
  ticked: ReadonlySet<FillPart>,
  options: {
    locale: string;
    assets: readonly ProjectAsset[];
    ranked: readonly ProjectAsset[];
    stores: ProjectStores;
    random?: () => number;
  },
): SiteState {
  const { locale } = options;
  const draft: DraftBody = state.drafts[locale] ?? {};
  const matched = matchSections(state.settings.sections, answer.sections);
  let sections = state.settings.sections;
  const texts: Record<string, SectionTexts> = { ...draft.texts };
  const answeredFor = new Map<string, FillInSection>();
  if (ticked.has("sections")) {
    sections = answer.sections.map((a, i) => {
      const section: SiteSection = {
        id: matched[i]?.id ?? freshSectionId(options.random),
        type: a.type,
      };
      if (a.layout) section.layout = a.layout;
      if (a.stores === true) section.stores = true;
      if (a.backgroundColor) section.background = { color: a.backgroundColor };
      const own: SectionTexts = {};
      if (a.heading) own.heading = a.heading;
      if (a.body) own.body = a.body;
      if (a.items?.length) own.items = a.items;
      texts[section.id] = own;
      answeredFor.set(section.id, a);
      return section;
    });
  } else {
    matched.forEach((s, i) => s && answeredFor.set(s.id, answer.sections[i]!));
  }

  const known = new Map(options.assets.map((a) => [a.assetId, a]));
  const automatic = automaticImages(
    sections,
    texts,
    options.ranked,
    options.stores,
  );
  const images: Record<string, SiteImage[]> = { ...draft.images };
  for (const section of sections) {
    const picked = answeredFor.get(section.id)?.imageAssetIds;
    const chosen = picked
      ? picked.flatMap((id) =>
          known.has(id) ? [imageFor(known.get(id)!, options.stores)] : [],
        )
      : (automatic[section.id] ?? []);
    const hasOwn = (draft.images?.[section.id]?.length ?? 0) > 0;
    if (ticked.has("images") || (!hasOwn && chosen.length > 0))
      images[section.id] = chosen;
  }

  const nextDraft: DraftBody = { ...draft, texts, images };
  if (ticked.has("seo") && answer.meta) nextDraft.meta = answer.meta;
  let settings = state.settings;
  if (ticked.has("sections") || ticked.has("look")) {
    settings = { ...settings, sections };
    if (ticked.has("look") && answer.look)
      settings = { ...settings, theme: { ...settings.theme, ...answer.look } };
  }
  return { settings, drafts: { ...state.drafts, [locale]: nextDraft } };
}
