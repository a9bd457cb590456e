// The designer's element tools: the starting size, place and style of each new element, and
// where on its surface it goes.
import { randomId, type IdMaker } from "../document";
import { findFrame, type DeviceFrame } from "../frames";
import { PARTICLE_RECIPES } from "../particleRecipes";
import { element as elementSchema, type Artboard, type DesignDocument, type Element, type ElementOf } from "../../shared/design/schema";
import { SHADER_RECIPES } from "../shaderRecipes";
import type { DesignTarget } from "../../shared/design/targets";
import type { Slot } from "./layout";
import { freeSpot } from "./operations";
import { SHELF_SURFACE } from "./saving";

export const SHAPE_KINDS = ["rectangle", "ellipse", "blob", "burst", "line", "arrow", "grid"] as const;
export type ShapeKind = (typeof SHAPE_KINDS)[number];

export const SHAPE_LABELS: Record<ShapeKind, string> = {
  rectangle: "Rectangle",
  ellipse: "Ellipse",
  blob: "Blob",
  burst: "Burst",
  line: "Line",
  arrow: "Arrow",
  grid: "Grid",
};

const SHAPE_SIZE: Record<Exclude<ShapeKind, "grid">, [number, number]> = {
  rectangle: [0.72, 0.107],
  ellipse: [0.72, 0.107],
  blob: [1.1, 1.1],
  burst: [0.4, 0.4],
  line: [0.72, 0.02],
  arrow: [0.4, 0.12],
};

/** Where a new element goes on the shelf: right of the shelf's content, below the slots. */
export function shelfPlacement(doc: Pick<DesignDocument, "shelf">, slots: readonly Slot[]): { x: number; y: number } {
  const rightmost = Math.max(-Infinity, ...doc.shelf.elements.map((e) => e.transform.x + e.transform.width));
  const firstX = slots[0]?.x ?? 0;
  const lowest = Math.max(0, ...slots.map((s) => s.y + s.height));
  return { x: Math.max(rightmost, firstX) + 200, y: lowest + 200 };
}

/** The surface a tool adds to: the artboard whose size sizes the element, or the shelf. */
export interface Placement {
  surfaceId: string;
  /** The artboard that sizes new elements (the current one when the shelf is active). */
  artboard: Artboard;
  /** Set when the shelf is the surface. */
  shelfAt?: { x: number; y: number };
}

const base = (createId: IdMaker) => ({ id: createId(), locked: false, hidden: false });

export function newShape(kind: ShapeKind, at: Placement, createId: IdMaker = randomId): ElementOf<"shape"> {
  const { width: W, height: H } = at.artboard;
  let width: number;
  let height: number;
  if (kind === "grid") [width, height] = [W, H];
  else {
    const [fw, fh] = SHAPE_SIZE[kind];
    width = Math.round(W * fw);
    height = kind === "blob" || kind === "burst" ? Math.min(width, H) : Math.max(2, Math.round(H * fh));
  }
  let x: number;
  let y: number;
  if (at.shelfAt) ({ x, y } = at.shelfAt);
  else {
    x = Math.round((W - width) / 2);
    if (kind === "grid") y = 0;
    else if (kind === "blob") y = Math.round((H - height) / 2);
    else y = freeSpot(at.artboard, { x, width, height }, Math.round(H * 0.243));
  }
  const grid = kind === "grid";
  return {
    ...base(createId),
    name: SHAPE_LABELS[kind],
    type: "shape",
    shape: kind,
    transform: { x, y, width, height, rotation: 0, opacity: grid ? 0.25 : 1 },
    fill: { kind: "solid", color: grid ? "#ffffff" : "#3478f6" },
    cornerRadius: 40,
    ...(kind === "blob" ? { points: 6 } : kind === "burst" ? { points: 12 } : {}),
    ...(kind === "line" || kind === "arrow" || grid ? { strokeWidth: 4 } : {}),
    ...(grid ? { gap: 48 } : {}),
  };
}

/** Blobs and grids on an artboard go under the content but above full-bleed backgrounds. */
export function goesUnderContent(element: Element, surfaceId: string): boolean {
  return surfaceId !== SHELF_SURFACE && element.type === "shape" && (element.shape === "blob" || element.shape === "grid");
}

export function newDeviceFrame(target: DesignTarget, at: Placement, screenshotAssetId?: string, createId: IdMaker = randomId): ElementOf<"deviceFrame"> | null {
  const frame: DeviceFrame | undefined = findFrame(target.defaultFrameAssetId);
  if (!frame) return null;
  const { width: W, height: H } = at.artboard;
  const a = frame.intrinsicSize.height / frame.intrinsicSize.width;
  const width = Math.min(Math.round(W * 0.775), Math.round((H * 0.9) / a));
  const height = Math.round(width * a);
  const { x, y } = at.shelfAt ?? { x: Math.round((W - width) / 2), y: Math.round((H - height) / 2) };
  return {
    ...base(createId),
    name: frame.name,
    type: "deviceFrame",
    transform: { x, y, width, height, rotation: 0, opacity: 1 },
    frameAssetId: frame.id,
    screenMask: { ...frame.screen },
    ...(screenshotAssetId ? { screenshotAssetId } : {}),
  };
}

export interface PlacedAsset {
  assetId: string;
  kind: "screenshot" | "image" | "render";
  fileName?: string;
  width?: number;
  height?: number;
}

/** An image of an asset: a 3D render fills the artboard, anything else fits inside 70 % × 60 %. */
export function newImageFromAsset(asset: PlacedAsset, at: Placement, createId: IdMaker = randomId): ElementOf<"image"> {
  const { width: W, height: H } = at.artboard;
  const named = (fallback: string) => asset.fileName?.trim() || fallback;
  if (asset.kind === "render") {
    return {
      ...base(createId),
      name: named("3D render"),
      type: "image",
      assetId: asset.assetId,
      fit: "cover",
      cornerRadius: 0,
      transform: { x: at.shelfAt?.x ?? 0, y: at.shelfAt?.y ?? 0, width: W, height: H, rotation: 0, opacity: 1 },
    };
  }
  const natural = { width: Math.max(1, asset.width ?? 900), height: Math.max(1, asset.height ?? 900) };
  const k = Math.min((0.7 * W) / natural.width, (0.6 * H) / natural.height, 1);
  const least = Math.min(120, Math.round(Math.min(0.7 * W, 0.6 * H)));
  const width = Math.round(Math.max(least, natural.width * k));
  const height = Math.round(Math.max(least, natural.height * k));
  const { x, y } = at.shelfAt ?? { x: Math.round((W - width) / 2), y: Math.round((H - height) / 2) };
  return {
    ...base(createId),
    name: named("Image"),
    type: "image",
    assetId: asset.assetId,
    fit: "contain",
    cornerRadius: 0,
    transform: { x, y, width, height, rotation: 0, opacity: 1 },
  };
}

/** Centres an element on a point of its surface (for drops). */
export function centredOn<E extends Element>(element: E, point: { x: number; y: number }): E {
  const { width, height } = element.transform;
  return { ...element, transform: { ...element.transform, x: Math.round(point.x - width / 2), y: Math.round(point.y - height / 2) } };
}

/** Adds an element to a surface: on top, or (blobs and grids) under the content. */
export function insertElement(doc: DesignDocument, surfaceId: string, element: Element): DesignDocument {
  const place = (elements: Element[], area: number): Element[] => {
    if (!goesUnderContent(element, surfaceId)) return [...elements, element];
    const index = elements.findIndex((e) => e.transform.width * e.transform.height < 0.8 * area);
    if (index < 0) return [...elements, element];
    return [...elements.slice(0, index), element, ...elements.slice(index)];
  };
  if (surfaceId === SHELF_SURFACE) return { ...doc, shelf: { ...doc.shelf, elements: place(doc.shelf.elements, Infinity), revision: doc.shelf.revision + 1 } };
  return {
    ...doc,
    artboards: doc.artboards.map((a) => (a.id === surfaceId ? { ...a, elements: place(a.elements, a.width * a.height), revision: a.revision + 1 } : a)),
  };
}

export type ParticleRecipeKey = keyof typeof PARTICLE_RECIPES;
export type ShaderRecipeKey = keyof typeof SHADER_RECIPES;

/** A recipe key as a menu name: split at capitals, lower-cased, capitalised ("fallingLeaves" -> "Falling leaves"). */
export function recipeName(key: string): string {
  const words = key.replace(/([A-Z])/g, " $1").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const wholeArtboard = (artboard: Artboard) => ({ x: 0, y: 0, width: artboard.width, height: artboard.height, rotation: 0, opacity: 1 });

/** A particle or shader layer over the whole artboard; null when the result is not a valid element. */
export function newMotionLayer(recipe: { particles: ParticleRecipeKey } | { shader: ShaderRecipeKey }, artboard: Artboard, createId: IdMaker = randomId, seed = Math.floor(Math.random() * 1_000_000)): Element | null {
  const made =
    "particles" in recipe
      ? { ...PARTICLE_RECIPES[recipe.particles].settings, seed, ...base(createId), name: "Particles", type: "particles", transform: wholeArtboard(artboard) }
      : { code: SHADER_RECIPES[recipe.shader].code, uniforms: { ...SHADER_RECIPES[recipe.shader].uniforms }, ...base(createId), name: "Shader", type: "shader", transform: wholeArtboard(artboard) };
  const parsed = elementSchema.safeParse(made);
  return parsed.success ? parsed.data : null;
}

/** Video, particle and shader layers make a still artboard animated (8 s). */
export function withMotion(doc: DesignDocument, artboardId: string): DesignDocument {
  return { ...doc, artboards: doc.artboards.map((a) => (a.id === artboardId && !a.motion ? { ...a, motion: { duration: 8 } } : a)) };
}

/** A video layer of a recording, 60 % of the artboard wide at the recording's aspect (height 9/16 of the width when unknown), centred. */
export function newVideo(recording: { _id: string; width?: number | undefined; height?: number | undefined }, artboard: Artboard, createId: IdMaker = randomId): ElementOf<"video"> {
  const aspect = recording.width && recording.height ? recording.height / recording.width : 9 / 16;
  const width = Math.round(artboard.width * 0.6);
  const height = Math.round(width * aspect);
  return {
    ...base(createId),
    name: "Video",
    type: "video",
    assetId: recording._id,
    fit: "cover",
    cornerRadius: 0,
    loop: true,
    transform: { x: Math.round((artboard.width - width) / 2), y: Math.round((artboard.height - height) / 2), width, height, rotation: 0, opacity: 1 },
  };
}
