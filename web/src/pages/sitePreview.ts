// The live preview: the draft as the page service renders it, the preview address and the
// window messages exchanged with the preview frame.
import { hostedPageUrl } from "../store/identity";
import type { SiteAsset } from "./sitePublishing";
import { sectionImages } from "./sitePublishing";
import type { SiteState } from "./siteSaving";
import { logoShown, type SiteHeader, type SiteImage } from "../shared/website/websiteModel";

export const DRAFT_MESSAGE = "talvoy-site-draft";
export const READY_MESSAGE = "talvoy-site-preview-ready";
export const SELECT_MESSAGE = "talvoy-site-select";
export const PREVIEW_READY_TIMEOUT_MS = 15_000;

export const SELECT_FIELDS = [
  "heading",
  "body",
  "images",
  "items",
  "stores",
  "header",
] as const;
export type SelectField = (typeof SELECT_FIELDS)[number];

export interface SelectRequest {
  sectionId: string;
  field: SelectField;
  index?: number;
  locale?: string;
}

export function previewAddress(
  host: string | null | undefined,
  token: string | null | undefined,
  locale: string,
  hasText: boolean,
): string | null {
  if (!host || !token || !hasText) return null;
  return `${hostedPageUrl(host, `preview/${token}`)}?l=${encodeURIComponent(locale)}`;
}

/** The site's address as the toolbar and the publish dialog write it: no trailing "/". */
export function siteAddress(host: string): string {
  return hostedPageUrl(host, "").replace(/\/$/, "");
}

export interface PreviewProject {
  name: string;
  logoUrl?: string | null;
  iconUrl?: string | null;
  logoMarkUrl?: string | null;
}

export interface PreviewInput {
  state: SiteState;
  project: PreviewProject;
  assets: ReadonlyMap<string, SiteAsset>;
  defaults: { appStoreUrl?: string; playStoreUrl?: string };
  primaryLocale: string;
  siteLocales: readonly string[];
  locale: string;
}

export interface PreviewImage {
  url: string;
  width: number | null;
  height: number | null;
  frame: string | null;
  appearance?: SiteImage["appearance"];
  video?: true;
}

function assetUrl(
  assets: ReadonlyMap<string, SiteAsset>,
  id: string | undefined,
): string | null {
  return (id && assets.get(id)?.url) || null;
}

/** Store addresses the page links to: the trimmed setting, else the backend's default. */
export function storeLinks(
  links: { appStoreUrl?: string; playStoreUrl?: string },
  defaults: { appStoreUrl?: string; playStoreUrl?: string },
): { appStoreUrl?: string; playStoreUrl?: string } {
  const result: { appStoreUrl?: string; playStoreUrl?: string } = {};
  for (const key of ["appStoreUrl", "playStoreUrl"] as const) {
    const value = links[key]?.trim() || defaults[key]?.trim();
    if (value) result[key] = value;
  }
  return result;
}

export function previewDraft(input: PreviewInput) {
  const { state, project, assets, locale } = input;
  const { settings } = state;
  const draft = state.drafts[locale];
  const images = (sectionId: string): PreviewImage[] =>
    sectionImages(state, locale, input.primaryLocale, sectionId).flatMap(
      (image) => {
        const asset = assets.get(image.assetId);
        if (!asset?.url) return [];
        return [
          {
            url: asset.url,
            width: asset.width ?? null,
            height: asset.height ?? null,
            frame: image.frame ?? null,
            ...(image.appearance ? { appearance: image.appearance } : {}),
            ...(asset.kind === "video" ? { video: true as const } : {}),
          },
        ];
      },
    );
  return {
    appName: project.name,
    iconUrl: project.logoUrl || project.iconUrl || null,
    logoUrl: project.logoMarkUrl || null,
    theme: {
      accent: settings.theme.accent,
      background: settings.theme.background,
      backgroundImageUrl: assetUrl(
        assets,
        settings.theme.backgroundImageAssetId,
      ),
      font: settings.theme.font,
    },
    seo: {
      shareImageUrl: assetUrl(assets, settings.seo?.shareImageAssetId),
      hidden: Boolean(settings.seo?.hidden),
    },
    header: (settings.header ?? null) as SiteHeader | null,
    links: storeLinks(settings.links, input.defaults),
    defaultLocale: input.primaryLocale,
    locales: input.siteLocales.filter(
      (l) => l === locale || state.drafts[l] !== undefined,
    ),
    locale,
    meta: draft?.meta ?? { title: "", description: "" },
    sections: settings.sections.map((section) => {
      const texts = draft?.texts?.[section.id] ?? {};
      const background = section.background?.imageAssetId
        ? assets.get(section.background.imageAssetId)
        : undefined;
      const isVideo = background?.kind === "video";
      return {
        id: section.id,
        type: section.type,
        ...(section.videoUrl ? { videoUrl: section.videoUrl } : {}),
        layout: section.layout ?? null,
        stores: Boolean(section.stores),
        logo: logoShown(section),
        backgroundColor: section.background?.color ?? null,
        backgroundImageUrl: !isVideo ? (background?.url ?? null) : null,
        backgroundVideoUrl: isVideo ? (background?.url ?? null) : null,
        navigationLabel: texts.navigationLabel ?? "",
        heading: texts.heading ?? "",
        body: texts.body ?? "",
        items: texts.items ?? [],
        images: images(section.id),
      };
    }),
  };
}

export type PreviewDraft = ReturnType<typeof previewDraft>;

export interface PreviewFrame {
  /** The frame's own window. */
  window: unknown;
  /** Origin of the preview address. */
  origin: string;
  token: string;
  editing: boolean;
}

interface MessageLike {
  source: unknown;
  origin: string;
  data: unknown;
}

function fromFrame(
  event: MessageLike,
  frame: PreviewFrame,
): Record<string, unknown> | null {
  if (event.source !== frame.window || event.origin !== frame.origin)
    return null;
  const data = event.data;
  return typeof data === "object" && data !== null
    ? (data as Record<string, unknown>)
    : null;
}

export function isReadyMessage(
  event: MessageLike,
  frame: PreviewFrame,
): boolean {
  return fromFrame(event, frame)?.type === READY_MESSAGE;
}

/** A click in the preview, when it comes from the frame's own window and origin while editing. */
export function readSelectMessage(
  event: MessageLike,
  frame: PreviewFrame,
): SelectRequest | null {
  const data = fromFrame(event, frame);
  if (
    !data ||
    !frame.editing ||
    data.type !== SELECT_MESSAGE ||
    data.token !== frame.token
  ) {
    return null;
  }
  const { sectionId, field, index, locale } = data;
  if (typeof sectionId !== "string") return null;
  if (!SELECT_FIELDS.includes(field as SelectField)) return null;
  const request: SelectRequest = { sectionId, field: field as SelectField };
  if (typeof index === "number" && Number.isInteger(index) && index >= 0)
    request.index = index;
  if (typeof locale === "string") request.locale = locale;
  return request;
}

/** Posts the draft to the frame, addressed only to the preview's origin. */
export function postDraft(
  target: Pick<Window, "postMessage">,
  frame: PreviewFrame,
  site: PreviewDraft,
): void {
  target.postMessage(
    { type: DRAFT_MESSAGE, token: frame.token, site, editing: frame.editing },
    frame.origin,
  );
}

/** Lays the frame out at `width` and scales it to fit the area with 16 px around it. */
export function previewScale(
  areaWidth: number,
  areaHeight: number,
  width: number,
) {
  const scale = Math.min(1, (areaWidth - 32) / width);
  return { scale, height: (areaHeight - 32) / scale };
}
