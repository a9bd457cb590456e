// Rules of the assets panel: upload checks, the tile's primary action and usage line, the
// deletion texts, and assigning a screenshot to device mockups.
import { countText } from "../../texts";
import { clickSelection } from "./LayersPanel";
import type { DesignDocument, Element } from "../../../shared/design/schema";
import { MAX_PIXELS, MAX_SIDE, MAX_UPLOAD_BYTES, type PictureMeasurer } from "../../../shared/media/uploadRules";

export type AssetTab = "screenshot" | "image" | "render";

export interface EditorAsset {
  assetId: string;
  kind: AssetTab;
  url?: string;
  thumbnailUrl?: string;
  createdAt?: number;
  fileName?: string;
  width?: number;
  height?: number;
  sourceThreeSceneId?: string;
  sourceThreeRenderId?: string;
  /** A 3D render's app screens alone, on transparency. */
  screenOverlayUrl?: string;
  logo?: boolean;
  missing?: boolean;
}

export interface AssetUse {
  place: "screen" | "splash" | "feature" | "installer" | "shelf" | "scene" | "video" | "website";
  label: string;
}

export const UPLOAD_TYPES = ["image/png", "image/jpeg", "image/webp", "image/svg+xml"];

/** The first type or size failure of a batch, which stops the whole batch. */
export function uploadBatchProblem(files: readonly { name: string; type: string; size: number }[]): string | null {
  for (const file of files) {
    if (!UPLOAD_TYPES.includes(file.type)) return `${file.name}: use a PNG, JPEG, WebP, or SVG image.`;
    if (file.size > MAX_UPLOAD_BYTES) return `${file.name}: the 30 MB upload limit was exceeded.`;
  }
  return null;
}

/** Measures a picture before upload; throws the failure text. */
export async function measureForUpload(file: File, measure: PictureMeasurer): Promise<{ width: number; height: number }> {
  const svg = file.type === "image/svg+xml";
  let size: { width: number; height: number };
  try {
    size = await measure(file, svg);
  } catch {
    throw new Error(`${file.name}: the image could not be read.`);
  }
  if (!(size.width >= 1 && size.height >= 1)) throw new Error(svg ? `${file.name}: SVG needs a width, height, or viewBox.` : `${file.name}: invalid image dimensions.`);
  if (size.width > MAX_SIDE || size.height > MAX_SIDE || size.width * size.height > MAX_PIXELS) {
    throw new Error(`${file.name}: this image is too large. Use one up to 8192 px per side and 40 megapixels.`);
  }
  return size;
}

/** A name for a pasted file that has none: "pasted-<n>.<subtype>". */
export function pastedName(n: number, type: string): string {
  const subtype = type.split("/")[1]?.replace("+xml", "") || "png";
  return `pasted-${n}.${subtype}`;
}

/** Runs `work` over the items, at most `limit` at a time, in order. */
export async function runLimited<T>(items: readonly T[], limit: number, work: (item: T, index: number) => Promise<void>): Promise<void> {
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const index = next++;
      await work(items[index]!, index);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
}

export type PrimaryAction = "Replace file" | "Use in selected mockup" | "Add in a new mockup" | "Add as new screenshot" | "Use on this screenshot" | "Add to canvas";
export type AssetAction = PrimaryAction | "Add as image" | "Replace selected" | "Edit 3D source" | "Edit with AI";

export interface ActionContext {
  /** A device frame or 3D element is selected. */
  mockupSelected: boolean;
  /** An image element is selected. */
  imageSelected?: boolean;
  targetHasFrame: boolean;
  artboardFits: boolean;
}

export function primaryAction(asset: EditorAsset, context: ActionContext): PrimaryAction {
  if (asset.missing) return "Replace file";
  if (asset.kind === "screenshot" && context.mockupSelected) return "Use in selected mockup";
  if (asset.kind === "screenshot" && context.targetHasFrame) return "Add in a new mockup";
  if (asset.kind === "render") return context.artboardFits ? "Add as new screenshot" : "Use on this screenshot";
  return "Add to canvas";
}

export function usageLine(uses: readonly AssetUse[]): { text: string; tooltip?: string } {
  if (uses.length === 0) return { text: "Not used" };
  if (uses.length === 1) return { text: `Used: ${uses[0]!.label}` };
  return { text: `Used in ${uses.length} places`, tooltip: uses.map((u) => u.label).join("\n") };
}

/** The open design's layers that show an asset. */
export function layersShowing(doc: DesignDocument | null, assetId: string): number {
  if (!doc) return 0;
  const shows = (e: Element) =>
    (e.type === "image" && e.assetId === assetId) ||
    (e.type === "deviceFrame" && (e.screenshotAssetId === assetId || e.frameAssetId === assetId)) ||
    (e.type === "scene3d" && (e.renderAssetId === assetId || e.scene.screenshotAssetId === assetId));
  return [...doc.artboards, doc.shelf].reduce((n, s) => n + s.elements.filter(shows).length, 0);
}

export type DeletePlan = { refused: string } | { title: string; message: string };

/** What deleting one asset asks, or why it is refused. */
export function singleDeletion(asset: EditorAsset, uses: readonly AssetUse[], layers: number): DeletePlan {
  if (uses.some((u) => u.place === "video")) return { refused: "A video uses this file. Remove it from the video first." };
  if (uses.some((u) => u.place === "website")) return { refused: "Your website shows this image. Remove it there first." };
  const title = `Delete “${asset.fileName || "this asset"}”?`;
  if (uses.length > 0) return { title, message: `It is used in ${uses.map((u) => u.label).join(", ")}, which will show a blank image. This cannot be undone.` };
  if (layers > 0) return { title, message: `It is used by ${countText({ one: "<n> layer", other: "<n> layers" }, layers)}, which will go blank. This cannot be undone.` };
  return { title, message: "This cannot be undone." };
}

export function batchDeletion(count: number, inUse: number): { title: string; message: string } {
  const lead = inUse === 0 ? "" : inUse === 1 ? "1 of them is in use and will show a blank image. " : `${inUse} of them are in use and will show a blank image. `;
  return { title: `Delete ${count} assets?`, message: `${lead}This cannot be undone.` };
}

/**
 * Gives a device frame (or a 3D element) a screenshot. A frame named "… across screens" passes
 * it to every frame of that name on every artboard; each artboard touched gets revision + 1.
 */
export function assignScreenshot(doc: DesignDocument, elementId: string, assetId: string): DesignDocument {
  const target = [...doc.artboards, doc.shelf].flatMap((s) => s.elements).find((e) => e.id === elementId);
  if (!target) return doc;
  const onShelf = doc.shelf.elements.some((e) => e.id === elementId);
  const across = !onShelf && target.type === "deviceFrame" && target.name.endsWith("across screens");
  const takes = (e: Element) => e.id === elementId || (across && e.type === "deviceFrame" && e.name === target.name);
  const give = (e: Element): Element => {
    if (!takes(e)) return e;
    if (e.type === "deviceFrame") return { ...e, screenshotAssetId: assetId };
    if (e.type === "scene3d") return { ...e, scene: { ...e.scene, screenshotAssetId: assetId }, renderRevision: e.renderRevision + 1 };
    return e;
  };
  if (onShelf) return { ...doc, shelf: { ...doc.shelf, elements: doc.shelf.elements.map(give), revision: doc.shelf.revision + 1 } };
  return {
    ...doc,
    artboards: doc.artboards.map((a) => (a.elements.some(takes) ? { ...a, elements: a.elements.map(give), revision: a.revision + 1 } : a)),
  };
}

/** The "More" menu of a tile: the primary action first, then the others that apply, then "Delete". */
export function moreActions(asset: EditorAsset, context: ActionContext, selectedCount: number, isSelected: boolean): (AssetAction | `Delete ${number} assets` | "Delete")[] {
  if (selectedCount > 1 && isSelected) return [`Delete ${selectedCount} assets`];
  const primary = primaryAction(asset, context);
  const actions: AssetAction[] = [primary];
  const shot = asset.kind === "screenshot";
  if (shot && context.targetHasFrame && primary !== "Add in a new mockup") actions.push("Add in a new mockup");
  if (shot) actions.push("Add as image");
  if (asset.kind === "render" && primary !== "Use on this screenshot") actions.push("Use on this screenshot");
  if (context.imageSelected) actions.push("Replace selected");
  if (asset.sourceThreeSceneId) actions.push("Edit 3D source");
  if (asset.url && !asset.missing) actions.push("Edit with AI");
  return [...actions, "Delete"];
}

/** The tiles selected after a modified click: Ctrl toggles one, Shift adds the range from the last clicked tile. */
export function tileSelection(tiles: readonly string[], selection: readonly string[], clicked: string, anchor: string | null, keys: { toggle: boolean; range: boolean }): string[] {
  const picked = clickSelection(tiles, selection, clicked, anchor, keys);
  return keys.range && !keys.toggle ? [...new Set([...selection, ...picked])] : picked;
}
