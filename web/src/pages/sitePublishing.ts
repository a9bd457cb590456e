// What publishing the website needs: comparing states, the change summary since the last
// publication, the checks before publishing and the publish button's state.
import { appStoreLocaleName } from "../shared/stores/appStoreLocales";
import { localeCollator } from "../kit/collation";
import type { DraftBody, SiteState } from "./siteSaving";
import {
  headerWithDefaults,
  isValidHeaderLink,
  logoShown,
  sectionKind,
  videoEmbedUrl,
  type SiteImage,
  type SiteSection,
} from "../shared/website/websiteModel";

/** JSON with object keys in a stable order and undefined values left out. */
export function canonicalJson(value: unknown): string {
  return JSON.stringify(sortKeys(value));
}

let keyCollator: Intl.Collator | undefined;

function sortKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sortKeys);
  if (value === null || typeof value !== "object") return value;
  const entries = Object.entries(value as Record<string, unknown>)
    .filter(([, v]) => v !== undefined)
    .sort(([a], [b]) => (keyCollator ??= localeCollator()).compare(a, b));
  return Object.fromEntries(entries.map(([k, v]) => [k, sortKeys(v)]));
}

export interface SiteAsset {
  assetId: string;
  kind: string;
  url?: string | null;
  width?: number | null;
  height?: number | null;
  missing?: boolean;
}

export type LanguageName = (locale: string) => string;

export interface PublishContext {
  primaryLocale: string;
  /** The site's languages, the primary first. */
  locales: readonly string[];
  assets: ReadonlyMap<string, SiteAsset>;
  /** Assets whose address did not load in the image check. */
  failedAssetIds?: ReadonlySet<string>;
  /** Store addresses as the page will use them (settings, else the backend's defaults). */
  storeLinks: { appStoreUrl?: string; playStoreUrl?: string };
  languageName?: LanguageName;
}

/** The section's images in a language: its own, else the primary language's. */
export function sectionImages(
  state: SiteState,
  locale: string,
  primaryLocale: string,
  sectionId: string,
): SiteImage[] {
  const own = state.drafts[locale]?.images?.[sectionId];
  return own ?? state.drafts[primaryLocale]?.images?.[sectionId] ?? [];
}

export function sectionName(
  section: SiteSection,
  primary: DraftBody | undefined,
): string {
  const heading = primary?.texts?.[section.id]?.heading?.trim();
  return heading || sectionKind(section.type).label;
}

function comparableSections(sections: readonly SiteSection[]) {
  return sections.map((s) => ({
    ...s,
    stores: Boolean(s.stores),
    logo: logoShown(s),
  }));
}

/** What changed in `snapshot` since `published`, as the publish dialog lists it. */
export function changeSummary(
  snapshot: SiteState,
  published: SiteState,
  primaryLocale: string,
  languageName: LanguageName = appStoreLocaleName,
): string[] {
  const a = snapshot.settings;
  const b = published.settings;
  const differs = (x: unknown, y: unknown) =>
    canonicalJson(x) !== canonicalJson(y);
  const changes: string[] = [];
  if (differs(a.theme, b.theme)) changes.push("Style");
  if (differs(comparableSections(a.sections), comparableSections(b.sections))) {
    changes.push("Sections and layout");
  }
  if (differs(a.header, b.header)) changes.push("Header");
  if (differs(a.seo, b.seo)) changes.push("Search and sharing");
  if (differs([a.links, a.appLinks], [b.links, b.appLinks]))
    changes.push("Download and app links");

  const locales = new Set([
    ...Object.keys(snapshot.drafts),
    ...Object.keys(published.drafts),
  ]);
  for (const locale of locales) {
    const view = (state: SiteState) => ({
      meta: state.drafts[locale]?.meta,
      sections: a.sections.map((section) => ({
        texts: state.drafts[locale]?.texts?.[section.id] ?? {},
        images: sectionImages(state, locale, primaryLocale, section.id),
      })),
    });
    if (differs(view(snapshot), view(published))) {
      changes.push(`Text and images · ${languageName(locale)}`);
    }
  }
  return changes;
}

function assetLoads(assetId: string, context: PublishContext): boolean {
  const asset = context.assets.get(assetId);
  return (
    Boolean(asset?.url) &&
    !asset?.missing &&
    !context.failedAssetIds?.has(assetId)
  );
}

/** Asset ids of every image the snapshot shows, for the load check. */
export function snapshotImageIds(
  snapshot: SiteState,
  context: PublishContext,
): string[] {
  const ids = new Set<string>();
  const { settings } = snapshot;
  if (settings.theme.backgroundImageAssetId)
    ids.add(settings.theme.backgroundImageAssetId);
  if (settings.seo?.shareImageAssetId) ids.add(settings.seo.shareImageAssetId);
  for (const section of settings.sections) {
    if (section.background?.imageAssetId)
      ids.add(section.background.imageAssetId);
    for (const locale of context.locales) {
      for (const image of sectionImages(
        snapshot,
        locale,
        context.primaryLocale,
        section.id,
      )) {
        ids.add(image.assetId);
      }
    }
  }
  return [...ids].filter((id) =>
    assetLoads(id, { ...context, failedAssetIds: undefined }),
  );
}

function textIncomplete(
  section: SiteSection,
  texts: DraftBody["texts"],
  primary: DraftBody["texts"],
) {
  const own = texts?.[section.id];
  if (!own) return true;
  const main = primary?.[section.id];
  const blank = (text: string | undefined) => !text?.trim();
  if (!blank(main?.heading) && blank(own.heading)) return true;
  if (!blank(main?.body) && blank(own.body)) return true;
  const items = own.items ?? [];
  const lacking = (main?.items ?? []).some(
    (item, i) =>
      (!blank(item.title) && blank(items[i]?.title)) ||
      (!blank(item.text) && blank(items[i]?.text)),
  );
  if (lacking) return true;
  if (items.some((item) => blank(item.title) || blank(item.text))) return true;
  if (
    ["features", "faq", "reviews"].includes(section.type) &&
    items.length === 0
  )
    return true;
  return section.type === "text" && blank(own.body);
}

/** Problems that the publish dialog lists before publishing, each once, in order found. */
export function publishChecks(
  snapshot: SiteState,
  context: PublishContext,
): string[] {
  const issues = new Set<string>();
  const name = context.languageName ?? appStoreLocaleName;
  const { settings, drafts } = snapshot;
  const primary = drafts[context.primaryLocale];
  const checkImage = (assetId: string | undefined, place: string) => {
    if (assetId && !assetLoads(assetId, context))
      issues.add(`Images that could not load: ${place}`);
  };

  checkImage(settings.theme.backgroundImageAssetId, "Background");
  checkImage(settings.seo?.shareImageAssetId, "Search and sharing");
  for (const section of settings.sections) {
    checkImage(section.background?.imageAssetId, sectionName(section, primary));
  }
  for (const section of settings.sections) {
    if (
      section.type === "video" &&
      videoEmbedUrl(section.videoUrl ?? "") === null
    ) {
      issues.add(`${sectionName(section, primary)}: Add a valid video link.`);
    }
  }
  for (const locale of context.locales) {
    for (const section of settings.sections) {
      const place = `${name(locale)} · ${sectionName(section, primary)}`;
      if (textIncomplete(section, drafts[locale]?.texts, primary?.texts)) {
        issues.add(`Missing or incomplete text: ${place}`);
      }
      const items = drafts[locale]?.texts?.[section.id]?.items ?? [];
      if (section.type === "comparison" && items.length < 2) {
        issues.add(`${place}: Add at least two plans to compare.`);
      }
      for (const image of sectionImages(
        snapshot,
        locale,
        context.primaryLocale,
        section.id,
      )) {
        checkImage(image.assetId, place);
      }
    }
  }

  const header = headerWithDefaults(settings.header, settings.sections);
  const storeButtons = header.button || settings.sections.some((s) => s.stores);
  const { appStoreUrl, playStoreUrl } = context.storeLinks;
  if (storeButtons && !appStoreUrl?.trim() && !playStoreUrl?.trim()) {
    issues.add("Download buttons have no store destination.");
  }
  const sectionIds = new Set(settings.sections.map((s) => s.id));
  for (const link of header.links) {
    const primaryLabel =
      link.type === "custom" ? link.labels[context.primaryLocale]?.trim() : "";
    const broken =
      (link.type === "section" && !sectionIds.has(link.id)) ||
      (link.type === "custom" &&
        (!isValidHeaderLink(link.url) || !primaryLabel));
    if (broken)
      issues.add("A header link is incomplete or points to a removed section.");
    if (link.type !== "custom") continue;
    for (const locale of context.locales) {
      if (!link.labels[locale]?.trim()) {
        issues.add(
          `Missing or incomplete text: ${name(locale)} · ${primaryLabel || "Header"}`,
        );
      }
    }
  }
  return [...issues];
}

/** Whether any language has some text for the current sections. */
export function hasSomeText(state: SiteState): boolean {
  return Object.values(state.drafts).some((draft) =>
    state.settings.sections.some((section) => {
      const texts = draft.texts?.[section.id];
      return Boolean(
        texts?.heading?.trim() ||
        texts?.body?.trim() ||
        texts?.items?.some((item) => item.title.trim() || item.text.trim()),
      );
    }),
  );
}

export interface PublishButtonInput {
  published: boolean;
  publishedRevision: number | null;
  revision: number;
  /** Nothing unsaved and the save-status tracker says saved. */
  saved: boolean;
  hasText: boolean;
  hasErrors: boolean;
}

export interface PublishButtonState {
  label: "Publish" | "Republish" | "Unpublish";
  disabled: boolean;
  tooltip?: string;
}

export function publishButtonState(
  input: PublishButtonInput,
): PublishButtonState {
  const unchanged =
    input.published && input.publishedRevision === input.revision;
  const ready =
    input.saved && input.hasText && input.revision > 0 && !input.hasErrors;
  const label = unchanged
    ? "Unpublish"
    : input.published
      ? "Republish"
      : "Publish";
  if (unchanged || ready) return { label, disabled: false };
  const tooltip = !input.hasText
    ? "Write the texts first"
    : input.hasErrors
      ? "Fix the fields in red"
      : "Wait until the website is saved";
  return { label, disabled: true, tooltip };
}

export const STALE_DRAFT_WARNING =
  "The draft changed. Review the latest version before publishing.";

export interface PublishSnapshot {
  state: SiteState;
  revision: number;
}

/** A deep copy of the current state with the revision it was saved as. */
export function takeSnapshot(
  state: SiteState,
  revision: number,
): PublishSnapshot {
  return { state: structuredClone(state), revision };
}

export function snapshotIsStale(
  snapshot: PublishSnapshot | null,
  current: {
    state: SiteState;
    revision: number;
    storedRevision: number;
    saved: boolean;
    hasErrors: boolean;
  },
): boolean {
  if (!snapshot || !current.saved || current.hasErrors) return true;
  if (
    snapshot.revision !== current.revision ||
    snapshot.revision !== current.storedRevision
  ) {
    return true;
  }
  return canonicalJson(snapshot.state) !== canonicalJson(current.state);
}

export function publishFailureMessage(error: unknown): string | null {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes("PUBLISH_IDENTITY_MISSING")
    ? "Set the address first."
    : null;
}
