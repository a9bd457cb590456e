// Rules of the design lifecycle around the workspace: adding devices, deleting and restoring
// designs, what may be reused in the empty state, and the project's cover picture.
import { randomId } from "../document";
import { convertDocument } from "../retarget";
import type { DesignDocument } from "../../shared/design/schema";
import {
  STORE_DEVICE_TARGET_IDS,
  STORE_GROUPS,
  compatibleTargets,
  findTarget,
  primaryTarget,
  storeDevicesOf,
  storeGroupOf,
  targetOrFallback,
  type DesignTarget,
} from "../../shared/design/targets";
import { fixedTargets, type WorkspaceVariant } from "./targetChoice";

export const DELETED_TOAST_MS = 15_000;
export const COVER_DELAY_MS = 2000;
/** Notices of finished work close by themselves after this long. */
export const NOTICE_MS = 6000;

export interface DeviceGroup {
  label: string;
  targets: DesignTarget[];
}

/** Store device targets that are not offered yet (of `storeFilter`'s store when set), by store group. */
export function addableTargets(offered: readonly string[], storeFilter?: "apple" | "play"): DeviceGroup[] {
  const missing = STORE_DEVICE_TARGET_IDS.map((id) => findTarget(id)!).filter(
    (t) => !offered.includes(t.id) && (!storeFilter || t.store === storeFilter),
  );
  return STORE_GROUPS.map((g) => ({ label: g.label, targets: missing.filter((t) => storeGroupOf(t) === g.id) })).filter((g) => g.targets.length > 0);
}

/** Whether the device select ends with "+ Add device…". */
export function canAddDevice(variant: WorkspaceVariant, offered: readonly string[], motionMode = false): boolean {
  return !fixedTargets(variant, motionMode) && offered.length < STORE_DEVICE_TARGET_IDS.length;
}

/** The project's target list after adding `id`: the old list normalised (or the offered defaults) plus it. */
export function targetsWith(projectTargets: readonly string[] | undefined, offered: readonly string[], id: string): string[] {
  const old = projectTargets && projectTargets.length > 0 ? storeDevicesOf(projectTargets) : [...offered];
  return storeDevicesOf([...old, id]);
}

const screens = (n: number) => (n === 1 ? "All 1 screen is deleted. This can't be undone." : `All ${n} screens are deleted. This can't be undone.`);

/** Title and text of the question before the design of a target is deleted. */
export function deleteQuestion(variant: WorkspaceVariant, label: string, artboards: number): { title: string; text: string } {
  switch (variant) {
    case "header":
    case "search":
      return { title: "Delete the whole design?", text: `${screens(artboards)} Exported materials stay in Asset Library.` };
    case "feature-graphic":
      return { title: "Delete the feature graphic design?", text: "The one already saved for Google Play stays until you use a new one." };
    case "installer":
      return { title: "Delete the installer design?", text: "You can start a new one any time." };
    case "splash":
      return { title: `Delete the ${label.toLowerCase()} splash design?`, text: "You can start a new one any time." };
    default:
      return {
        title: `Delete ${label} screenshots?`,
        text: `The ${artboards} ${label} screens are deleted. The store keeps its screenshots until you publish new ones.`,
      };
  }
}

export function videosWarning(count: number): string | null {
  if (count <= 0) return null;
  return count === 1 ? "A video uses this design. It will not export without it." : `${count} videos use this design. They will not export without it.`;
}

/** Where a reusable design for the empty state comes from, or null when there is none to look for. */
export function reuseSource(variant: WorkspaceVariant, targetId: string, previous: { target: string } | null, copySource: string | null): string | null {
  const header = variant === "header" || variant === "search";
  if (previous && !header) return previous.target;
  const fixed = fixedTargets(variant);
  if (fixed && !header) return fixed.find((id) => id !== targetId) ?? null;
  return copySource;
}

/** Whether a design of `from` can seed `to`, or the tip that says why not. */
export function reuseVerdict(from: DesignTarget, to: DesignTarget): { usable: true } | { usable: false; tip: string } {
  if (compatibleTargets(from, to)) return { usable: true };
  return to.defaultFrameAssetId
    ? { usable: false, tip: `A ${from.label} layout can't be reused here: the canvas is rotated.` }
    : { usable: false, tip: `A ${from.label} layout can't be reused here: ${to.label} has no device frame.` };
}

/**
 * The cover picture a screenshots design gives its project: the first screenshot shown by a
 * visible device frame or 3D element of the included artboards, in order; null without one.
 * Undefined when the design is not the project's main screenshots design.
 */
export function coverAssetOf(document: DesignDocument, projectTargets: readonly string[] | undefined): string | null | undefined {
  if (document.target !== primaryTarget(projectTargets ?? [])) return undefined;
  for (const artboard of document.artboards) {
    if (artboard.excluded) continue;
    for (const element of artboard.elements) {
      if (element.hidden) continue;
      if (element.type === "deviceFrame" && element.screenshotAssetId) return element.screenshotAssetId;
      if (element.type === "scene3d" && element.scene.screenshotAssetId) return element.scene.screenshotAssetId;
    }
  }
  return null;
}

/**
 * Designs of other targets that can seed the screenshots design of `targetId`: the compatible
 * designed targets, those of the same store group first.
 */
export function screenshotCopySources(targetId: string, designed: readonly { targetId: string; locale?: string }[]): CopySource[] {
  const current = targetOrFallback(targetId);
  const seen = new Set<string>();
  const sources = designed.flatMap((d) => {
    const other = findTarget(d.targetId);
    if (!other || other.id === current.id || seen.has(other.id) || !STORE_DEVICE_TARGET_IDS.includes(other.id) || !compatibleTargets(current, other)) return [];
    seen.add(other.id);
    return [{ targetId: other.id, label: other.label, ...(d.locale ? { locale: d.locale } : {}), group: storeGroupOf(other) === storeGroupOf(current) ? 0 : 1 }];
  });
  return sources.sort((a, b) => a.group - b.group).map(({ group: _group, ...source }) => source);
}

export interface CopySource {
  targetId: string;
  label: string;
  locale?: string;
}

const ART_TARGETS = ["apple-header", "apple-header-video", "apple-search", "apple-search-video"];
const artPlacement = (id: string) => (id.startsWith("apple-header") ? "header" : "search");
const artIsVideo = (id: string) => id.endsWith("-video");
const artLabel = (id: string) => `${artPlacement(id) === "header" ? "App Store header" : "App Store search results"} · ${artIsVideo(id) ? "Video" : "Image"}`;

/**
 * Designs that can seed or update the header or search design of `targetId`: the other App
 * Store art designs, closest first (same placement and kind, then same placement, then the
 * rest), followed by the compatible designed screenshot targets.
 */
export function artCopySources(targetId: string, designed: readonly { targetId: string; locale?: string }[]): CopySource[] {
  const rank = (id: string) => (artPlacement(id) !== artPlacement(targetId) ? 2 : artIsVideo(id) === artIsVideo(targetId) ? 0 : 1);
  const seen = new Set<string>();
  const art = designed.flatMap((d) => {
    if (!ART_TARGETS.includes(d.targetId) || d.targetId === targetId || seen.has(d.targetId)) return [];
    seen.add(d.targetId);
    return [{ targetId: d.targetId, label: artLabel(d.targetId), ...(d.locale ? { locale: d.locale } : {}), rank: rank(d.targetId) }];
  });
  const ordered = art.sort((a, b) => a.rank - b.rank).map(({ rank: _rank, ...source }) => source);
  return [...ordered, ...screenshotCopySources(targetId, designed)];
}

/** The copy sources of a workspace variant: none for fixed targets other than header and search. */
export function copySourcesFor(variant: WorkspaceVariant, targetId: string, designed: readonly { targetId: string; locale?: string }[]): CopySource[] {
  if (variant === "screenshots") return screenshotCopySources(targetId, designed);
  if (variant === "header" || variant === "search") return artCopySources(targetId, designed);
  return [];
}

export const deletedRowLabel = (target: string, languageName: string) => `${targetOrFallback(target).label} · ${languageName}`;

/** A design converted to another target, its screens and layers linked to the source's. */
export function copyDesign(source: DesignDocument, to: DesignTarget): DesignDocument {
  return convertDocument(source, targetOrFallback(source.target), { to, createId: randomId, link: true }).document;
}

export interface EmptyStateInputs {
  hasDocument: boolean;
  /** Whether the target has a stored design, as last heard from the backend. */
  base: "loading" | "absent" | "present";
  variant: WorkspaceVariant;
  targetId: string;
  defaultTargetId: string;
  /** The automatic first design of the default target was tried and failed. */
  firstCreationFailed: boolean;
}

/**
 * Whether a target without a design shows the empty state. The default target of the other
 * variants gets its first design made at once and shows the loading state meanwhile; should
 * that fail, the empty state offers the way to try again.
 */
export function showsEmptyState(o: EmptyStateInputs): boolean {
  if (o.hasDocument || o.base !== "absent") return false;
  const header = o.variant === "header" || o.variant === "search";
  return header || o.targetId !== o.defaultTargetId || o.firstCreationFailed;
}
