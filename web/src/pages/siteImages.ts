// Rules of the website's images: how many a section takes, which project assets the picker
// offers and the device frame an added screenshot or video gets.
import type { SiteAsset } from "./sitePublishing";
import {
  SITE_LIMITS,
  sectionHasImages,
  type SiteImage,
  type SiteSection,
} from "../shared/website/websiteModel";

/** A project asset as the website editor lists it. */
export interface ProjectAsset extends SiteAsset {
  thumbnailUrl?: string | null;
  fileName?: string | null;
  locale?: string | null;
  origin?: string | null;
  logo?: boolean;
}

export const KIND_LABELS: Readonly<Record<string, string>> = {
  screenshot: "Screenshot",
  image: "Image",
  render: "3D render",
  video: "Video",
};

/** How many images the section shows in one language (0 when its layout shows none). */
export function sectionImageLimit(
  section: Pick<SiteSection, "type" | "layout">,
): number {
  if (!sectionHasImages(section)) return 0;
  if (section.type === "hero")
    return section.layout === "split" || section.layout === "image-left"
      ? 2
      : 3;
  return SITE_LIMITS.images;
}

/** Whether the project looks like an Android app only: a Play package and no App Store app. */
export interface ProjectStores {
  androidOnly: boolean;
}

/** The device frame an added asset gets, or undefined for none. */
export function automaticFrame(
  asset: Pick<ProjectAsset, "kind" | "origin" | "width" | "height">,
  stores: ProjectStores,
): string | undefined {
  if (asset.origin === "asc" || asset.origin === "play") return undefined;
  if (asset.kind !== "screenshot" && asset.kind !== "video") return undefined;
  if (!asset.width || !asset.height) return undefined;
  const ratio = asset.height / asset.width;
  if (ratio > 1.9)
    return stores.androidOnly
      ? "builtin:pixel-9-pro"
      : "builtin:iphone-18-pro-black";
  if (ratio > 1.2 && ratio < 1.5) return "builtin:ipad-pro-13-black";
  if (ratio >= 0.55 && ratio < 0.7 && asset.width >= 1280)
    return "builtin:macbook-pro-black";
  return undefined;
}

/** A site image for an added asset, with its automatic frame. */
export function imageFor(
  asset: ProjectAsset,
  stores: ProjectStores,
): SiteImage {
  const frame = automaticFrame(asset, stores);
  return frame ? { assetId: asset.assetId, frame } : { assetId: asset.assetId };
}

export interface PickerChoice {
  asset: ProjectAsset;
  name: string;
}

/**
 * The assets the picker offers: not the logo, not missing, with an address and not already
 * chosen; videos only where allowed. Each is named by its file name or "<kind> <n>".
 */
export function pickerChoices(
  assets: readonly ProjectAsset[],
  options: { taken: ReadonlySet<string>; videos: boolean },
): PickerChoice[] {
  const counts = new Map<string, number>();
  const choices: PickerChoice[] = [];
  for (const asset of assets) {
    if (asset.logo || asset.missing || !asset.url) continue;
    if (options.taken.has(asset.assetId)) continue;
    if (asset.kind === "video" && !options.videos) continue;
    const n = (counts.get(asset.kind) ?? 0) + 1;
    counts.set(asset.kind, n);
    const label = KIND_LABELS[asset.kind] ?? "Image";
    choices.push({ asset, name: asset.fileName || `${label} ${n}` });
  }
  return choices;
}

export function pickerTitle(room: number, offersVideos: boolean): string {
  if (room === 1)
    return offersVideos ? "Pick an image or video" : "Pick an image";
  return offersVideos ? "Add images or videos" : "Add images";
}

/** A list with the entry at `from` moved to `to` (kept within the list). */
export function moveEntry<T>(
  list: readonly T[],
  from: number,
  to: number,
): T[] {
  const result = [...list];
  if (from < 0 || from >= result.length) return result;
  const [taken] = result.splice(from, 1);
  result.splice(Math.max(0, Math.min(result.length, to)), 0, taken!);
  return result;
}
