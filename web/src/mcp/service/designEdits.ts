// The edits an agent sends to a design, applied to a copy of the document in order: all of them
// or, on the first error, none.
import { elementAssetIds, isLibraryAssetId } from "../../creative/publicDocuments";
import { findFrame } from "../../creative/public";
import {
  artboardMotion,
  background,
  element as layerSchema,
  theme as themeSchema,
  type Artboard,
  type DesignDocument,
  type Element,
  type Theme,
} from "../../shared/design/schema";
import { canAddArtboard, type DesignTarget } from "../../shared/design/targets";
import { parsed } from "./designStore";
import { fail, type Args } from "./tools";

export interface DesignEdit {
  artboardId: string;
  elementId?: string;
  element?: Args;
  patch?: Args;
  background?: Args;
  name?: string;
  excluded?: boolean;
  motion?: Args | null;
  placeIn?: { elementId: string };
  remove?: boolean;
}

export interface EditContext {
  target: DesignTarget;
  /** Asset ids a layer may use. */
  allowed: ReadonlySet<string>;
  /** An error text, or nothing when the shader compiles. */
  compileShader(code: string, uniforms: Record<string, unknown>): string | undefined;
}

const SHELF = "shelf";
const isPlainObject = (value: unknown): value is Args => value !== null && typeof value === "object" && !Array.isArray(value);

/**
 * Lays `patch` over `base`: objects merge member by member, null removes a member, lists and plain
 * values replace. Only own members are read and every member is written as an own data property,
 * so a member named "__proto__" stays an ordinary (unknown) member and never reaches a prototype.
 */
export function mergeMembers(base: unknown, patch: Args): Args {
  const out: Args = {};
  const define = (key: string, value: unknown) => Object.defineProperty(out, key, { value, writable: true, enumerable: true, configurable: true });
  if (isPlainObject(base)) for (const key of Object.keys(base)) define(key, base[key]);
  for (const key of Object.keys(patch)) {
    const value = patch[key];
    const current = Object.prototype.hasOwnProperty.call(out, key) ? out[key] : undefined;
    if (value === null) delete out[key];
    else if (isPlainObject(value) && isPlainObject(current)) define(key, mergeMembers(current, value));
    else define(key, value);
  }
  return out;
}

/** The current theme with the given members laid over it. */
export function mergeTheme(current: Theme, given: Args): Theme {
  return parsed(themeSchema, mergeMembers(current, given), "The theme");
}

/** Asset ids that the edits name, read from layers that parse and from patches' asset members. */
export function editedAssetIds(edits: readonly DesignEdit[]): string[] {
  const ids = new Set<string>();
  for (const edit of edits) {
    const layer = edit.element ? layerSchema.safeParse(edit.element) : null;
    if (layer?.success) for (const id of elementAssetIds(layer.data)) ids.add(id);
    else
      for (const key of ["assetId", "screenshotAssetId", "screenVideoAssetId"])
        if (typeof edit.patch?.[key] === "string") ids.add(edit.patch[key] as string);
  }
  return [...ids].filter(isLibraryAssetId);
}

const unsupported3d = (): never => fail("UNSUPPORTED:3D editing is not available through MCP");

function allLayerIds(doc: DesignDocument): Set<string> {
  return new Set([...doc.artboards.flatMap((a) => a.elements), ...doc.shelf.elements].map((e) => e.id));
}

/** The layer's box read inside its parent's: position turned by the parent's rotation, rotations added. */
function placeInside(layer: Element, parent: Element): Element {
  const r = (parent.transform.rotation * Math.PI) / 180;
  const { x, y } = layer.transform;
  const animation = layer.animation ?? {};
  return {
    ...layer,
    transform: {
      ...layer.transform,
      x: parent.transform.x + x * Math.cos(r) - y * Math.sin(r),
      y: parent.transform.y + x * Math.sin(r) + y * Math.cos(r),
      rotation: parent.transform.rotation + layer.transform.rotation,
    },
    animation: animation.follow ? animation : { ...animation, follow: parent.id },
  };
}

function checkLayer(layer: Element, context: EditContext): void {
  if (layer.type === "scene3d") unsupported3d();
  if (layer.type === "deviceFrame" && !findFrame(layer.frameAssetId)) fail("INVALID_INPUT:Unknown device frame");
  if (elementAssetIds(layer).some((id) => isLibraryAssetId(id) && !context.allowed.has(id))) fail("FORBIDDEN:Choose media from this project's library");
}

/** The layer an edit writes: its element, or its patch over the existing layer, placed and checked. */
function editedLayer(edit: DesignEdit, layers: readonly Element[], context: EditContext): Element | undefined {
  if (edit.element && edit.patch) fail("INVALID_INPUT:Send element or patch, not both");
  const existing = edit.elementId !== undefined ? layers.find((e) => e.id === edit.elementId) : undefined;
  let layer: Element | undefined;
  if (edit.patch) {
    if (!existing) fail("NOT_FOUND:Layer not found");
    if ("id" in edit.patch || "type" in edit.patch) fail("INVALID_INPUT:A patch keeps the layer's id and type");
    layer = parsed(layerSchema, mergeMembers(existing, edit.patch), "The layer");
  } else if (edit.element) {
    layer = parsed(layerSchema, edit.element, "The layer");
  } else if (edit.placeIn) {
    if (!existing) fail("NOT_FOUND:Layer not found");
    layer = existing;
  }
  if (!layer) return undefined;
  if (edit.placeIn) {
    const parent = layers.find((e) => e.id === edit.placeIn!.elementId);
    if (!parent || parent.id === layer.id) fail("NOT_FOUND:placeIn layer not found");
    layer = placeInside(layer, parent);
  }
  checkLayer(layer, context);
  if (edit.element && layer.type === "shader") {
    const error = context.compileShader(layer.code, layer.uniforms ?? {});
    if (error !== undefined) fail(`INVALID_INPUT:Shader "${layer.name}" did not compile:\n${error}`);
  }
  return layer;
}

/** The container's layers with the edit's layer written in (replaced or appended). */
function writeLayer(doc: DesignDocument, layers: Element[], edit: DesignEdit, context: EditContext): Element[] {
  if (edit.remove) {
    const layer = layers.find((e) => e.id === edit.elementId);
    if (!layer) fail("NOT_FOUND:Layer not found");
    if (layer.type === "scene3d") unsupported3d();
    return layers.filter((e) => e !== layer);
  }
  const layer = editedLayer(edit, layers, context);
  if (!layer) return layers;
  const replacedId = edit.elementId ?? layer.id;
  const at = layers.findIndex((e) => e.id === replacedId);
  if (at < 0) {
    if (edit.elementId !== undefined) fail("NOT_FOUND:Layer not found");
    if (allLayerIds(doc).has(layer.id)) fail("INVALID_INPUT:Duplicate layer ID");
    return [...layers, layer];
  }
  if (layers[at]!.type === "scene3d") unsupported3d();
  if (layer.id !== replacedId) fail("INVALID_INPUT:Keep the layer ID");
  return layers.map((e, i) => (i === at ? layer : e));
}

function editArtboard(doc: DesignDocument, artboard: Artboard, edit: DesignEdit, context: EditContext): Artboard {
  const next: Artboard = { ...artboard };
  if (edit.name !== undefined) next.name = edit.name;
  if (edit.excluded === true) next.excluded = true;
  if (edit.excluded === false && next.excluded) {
    if (!canAddArtboard(context.target, doc.artboards)) fail("LIMIT_REACHED:The store limit is reached. Skip another screenshot first");
    delete next.excluded;
  }
  if (edit.background !== undefined) next.background = parsed(background, edit.background, "The background");
  if (edit.motion === null) delete next.motion;
  else if (edit.motion !== undefined) next.motion = parsed(artboardMotion, edit.motion, "The motion");
  return { ...next, elements: writeLayer(doc, next.elements, edit, context) };
}

/** The document with every edit applied in order; the first failing edit fails them all. */
export function applyEdits(document: DesignDocument, edits: readonly DesignEdit[], context: EditContext): DesignDocument {
  let doc = document;
  const named = new Set<string>();
  for (const edit of edits) {
    if (edit.artboardId === SHELF) {
      if (edit.name !== undefined || edit.background !== undefined || edit.excluded !== undefined || edit.motion !== undefined)
        fail("INVALID_INPUT:The shelf only holds layers");
      doc = { ...doc, shelf: { ...doc.shelf, elements: writeLayer(doc, doc.shelf.elements, edit, context) } };
      continue;
    }
    const artboard = doc.artboards.find((a) => a.id === edit.artboardId);
    if (!artboard) fail("NOT_FOUND:Screenshot not found");
    const edited = editArtboard(doc, artboard, edit, context);
    doc = { ...doc, artboards: doc.artboards.map((a) => (a === artboard ? edited : a)) };
    named.add(artboard.id);
  }
  return { ...doc, artboards: doc.artboards.map((a) => (named.has(a.id) ? { ...a, revision: a.revision + 1 } : a)) };
}
