// Converting designs between targets, and bringing one target's design up to
// date with another's.
import type { Artboard, DesignDocument, Element, LocaleBox, Transform } from "../shared/design/schema";
import { DEVICE_FRAMES, type DeviceFrame } from "./frames";
import { designLimit, isFixedLayoutTarget, type DesignTarget } from "../shared/design/targets";
import { plainText, stableJson } from "./textRuns";

export type RetargetWarningCode =
  | "render-stale"
  | "type-floor-applied"
  | "frame-flattened"
  | "frame-dropped-empty"
  | "frame-swapped"
  | "artboards-truncated";

export interface RetargetWarning {
  code: RetargetWarningCode;
  artboardName: string;
  elementName: string;
}

export type Anchor = "stretch" | "center" | "end" | "start";

export function anchorOf(p: number, z: number, length: number): Anchor {
  if (z >= 0.8 * length) return "stretch";
  if (Math.abs(p + z / 2 - length / 2) <= 0.02 * length) return "center";
  if (length - p - z < p) return "end";
  return "start";
}

function moveAxis(p: number, z: number, length: number, to: number, s: number, extra: number) {
  const anchor = anchorOf(p, z, length);
  const size = z * s + (anchor === "stretch" ? extra : 0);
  switch (anchor) {
    case "stretch":
    case "start":
      return { p: p * s, z: size };
    case "end":
      return { p: to - (length - p - z) * s - size, z: size };
    case "center":
      return { p: (to - size) / 2 + (p + z / 2 - length / 2) * s, z: size };
  }
}

export interface RetargetOptions {
  to: DesignTarget;
  createId: () => string;
  link?: boolean;
  frames?: readonly DeviceFrame[];
}

type Box = Pick<Transform, "x" | "y" | "width" | "height">;

/** The record with each named field that is set multiplied by its factor. */
function scaleFields<K extends object>(record: K, factors: Partial<Record<keyof K, number>>): K {
  const out = { ...record } as Record<string, unknown>;
  for (const [field, factor] of Object.entries(factors) as [string, number][]) {
    if (typeof out[field] === "number") out[field] = (out[field] as number) * factor;
  }
  return out as K;
}
const linkOf = (item: { id: string; linkId?: string | undefined }) => item.linkId ?? item.id;

export function retargetContext(from: DesignTarget, options: RetargetOptions) {
  const { to, createId, link = false, frames = DEVICE_FRAMES } = options;
  const fixed = isFixedLayoutTarget(from.id) && isFixedLayoutTarget(to.id);
  const scale = fixed ? 1 : Math.min(to.width / from.width, to.height / from.height);
  const extraW = to.width - from.width * scale;
  const extraH = to.height - from.height * scale;
  const coveredX = (from.width * scale) / to.width;
  const coveredY = (from.height * scale) / to.height;
  const a = from.width / from.height;
  const b = to.width / to.height;
  const fidelity = Math.min(a / b, b / a);
  const warnings: RetargetWarning[] = [];
  const findFrame = (id: string | undefined) => frames.find((f) => f.id === id);
  const warn = (code: RetargetWarningCode, artboardName: string, elementName: string) =>
    warnings.push({ code, artboardName, elementName });

  function moveBox<B extends Box>(box: B, keepAspect = false): B {
    if (fixed) return box;
    const h = moveAxis(box.x, box.width, from.width, to.width, scale, extraW);
    const v = moveAxis(box.y, box.height, from.height, to.height, scale, extraH);
    if (!keepAspect) return { ...box, x: h.p, y: v.p, width: h.z, height: v.z };
    const factor = Math.max(h.z / box.width, v.z / box.height);
    const width = box.width * factor;
    const height = box.height * factor;
    return { ...box, x: h.p + (h.z - width) / 2, y: v.p + (v.z - height) / 2, width, height };
  }

  function moveLocaleBoxes(
    layer: Element,
    keepAspect: boolean,
  ): Record<string, LocaleBox> | undefined {
    if (!layer.localeTransform) return undefined;
    const moved: Record<string, LocaleBox> = {};
    for (const [language, entry] of Object.entries(layer.localeTransform)) {
      const defined = Object.fromEntries(Object.entries(entry).filter(([, v]) => v !== undefined));
      const { opacity: _shared, ...box } = moveBox({ ...layer.transform, ...defined }, keepAspect);
      moved[language] = box;
    }
    return moved;
  }

  function scaleShadow<S extends { blur: number; offsetX: number; offsetY: number } | undefined>(shadow: S): S {
    if (!shadow) return shadow;
    return { ...shadow, blur: shadow.blur * scale, offsetX: shadow.offsetX * scale, offsetY: shadow.offsetY * scale };
  }

  function keepsAspect(layer: Element): boolean {
    if (layer.type === "image" || layer.type === "video" || layer.type === "deviceFrame") return true;
    return layer.type === "shape" && (layer.shape === "blob" || layer.shape === "burst");
  }

  function moveLayer(layer: Element, artboardName: string): Element | undefined {
    const keep = keepsAspect(layer);
    let moved: Element = { ...layer, id: createId(), transform: moveBox(layer.transform, keep) };
    if (link) moved.linkId = linkOf(layer);
    const boxes = moveLocaleBoxes(layer, keep);
    if (boxes) moved.localeTransform = boxes;
    const keys = layer.animation?.keyframes;
    if (keys && layer.animation) {
      moved.animation = {
        ...layer.animation,
        keyframes: keys.map((k) => scaleFields(k, { dx: coveredX, dy: coveredY })),
      };
    }
    if ((moved.type === "image" || moved.type === "deviceFrame" || moved.type === "scene3d") && moved.shadow) {
      moved = { ...moved, shadow: scaleShadow(moved.shadow) };
    }
    switch (moved.type) {
      case "shape":
      case "image":
        return { ...moved, cornerRadius: moved.cornerRadius * scale };
      case "scene3d":
        warn("render-stale", artboardName, layer.name);
        return { ...moved, renderRevision: moved.renderRevision + 1 };
      case "richText":
        return moveText(moved, artboardName);
      case "deviceFrame":
        return moveFrame(moved, layer.transform, artboardName);
      default:
        return moved;
    }
  }

  function moveText(layer: Extract<Element, { type: "richText" }>, artboardName: string): Element {
    let runs = layer.runs.map((r) => ({ ...r, fontSize: r.fontSize * scale, shadow: scaleShadow(r.shadow) }));
    for (const r of runs) if (r.shadow === undefined) delete r.shadow;
    let factor = 1;
    const smallest = Math.min(...runs.map((r) => r.fontSize));
    if (!fixed && smallest < to.minFontSize) {
      factor = to.minFontSize / smallest;
      runs = runs.map((r) => ({ ...r, fontSize: r.fontSize * factor }));
      warn("type-floor-applied", artboardName, layer.name);
    }
    return {
      ...layer,
      runs,
      letterSpacing: layer.letterSpacing * scale * factor,
      transform: { ...layer.transform, height: layer.transform.height * factor },
    };
  }

  function moveFrame(
    layer: Extract<Element, { type: "deviceFrame" }>,
    oldBox: Transform,
    artboardName: string,
  ): Element | undefined {
    const box = layer.transform;
    const mask = layer.screenMask;
    const screen = {
      x: box.x + mask.x * box.width,
      y: box.y + mask.y * box.height,
      width: mask.width * box.width,
      height: mask.height * box.height,
    };
    const next = findFrame(to.defaultFrameAssetId);
    if (!next) {
      if (!layer.screenshotAssetId) {
        warn("frame-dropped-empty", artboardName, layer.name);
        return undefined;
      }
      warn("frame-flattened", artboardName, layer.name);
      return {
        id: layer.id,
        ...(layer.linkId !== undefined ? { linkId: layer.linkId } : {}),
        name: layer.name,
        type: "image",
        transform: { ...screen, rotation: box.rotation, opacity: box.opacity },
        locked: layer.locked,
        hidden: layer.hidden,
        ...(layer.localeTransform ? { localeTransform: layer.localeTransform } : {}),
        assetId: layer.screenshotAssetId,
        fit: "cover",
        cornerRadius: mask.radius * screen.width,
      };
    }
    if (next.id === layer.frameAssetId) return layer;
    warn("frame-swapped", artboardName, layer.name);
    const old = findFrame(layer.frameAssetId);
    const firstWord = (s: string) => s.split(/\s+/)[0] ?? s;
    const renamed = old && (layer.name === old.name || layer.name === firstWord(old.name));
    const nextAspect = next.intrinsicSize.height / next.intrinsicSize.width;
    const oldAspect = old ? old.intrinsicSize.height / old.intrinsicSize.width : oldBox.height / oldBox.width;
    const { x: sx, y: sy, width: sw, height: sh, radius } = next.screen;
    let placed: Transform;
    if (Math.abs(nextAspect / oldAspect - 1) > 0.15) {
      const loose = moveBox(oldBox, false);
      const width = Math.max(loose.width, oldBox.width * (to.width / from.width));
      const area = { x: loose.x + (loose.width - width) / 2, y: loose.y, width, height: loose.height };
      const w = Math.min(area.width, area.height / nextAspect);
      const h = w * nextAspect;
      const anchor = anchorOf(oldBox.y, oldBox.height, from.height);
      const y = anchor === "end" ? area.y + area.height - h : anchor === "start" ? area.y : area.y + (area.height - h) / 2;
      placed = { ...box, x: area.x + (area.width - w) / 2, y, width: w, height: h };
    } else {
      const w = screen.width / sw;
      const h = w * nextAspect;
      const cx = screen.x + screen.width / 2;
      const cy = screen.y + screen.height / 2;
      placed = { ...box, x: cx - (sx + sw / 2) * w, y: cy - (sy + sh / 2) * h, width: w, height: h };
    }
    return {
      ...layer,
      name: renamed ? firstWord(next.name) : layer.name,
      frameAssetId: next.id,
      screenMask: { x: sx, y: sy, width: sw, height: sh, radius },
      transform: placed,
    };
  }

  function moveArtboard(artboard: Artboard): Artboard {
    const moved: Artboard = {
      ...artboard,
      id: createId(),
      width: to.width,
      height: to.height,
      revision: 0,
      elements: artboard.elements
        .map((e) => moveLayer(e, artboard.name))
        .filter((e): e is Element => e !== undefined),
    };
    if (link) moved.linkId = linkOf(artboard);
    const camera = artboard.motion?.camera;
    if (camera && artboard.motion) {
      moved.motion = {
        ...artboard.motion,
        camera: camera.map((k) => scaleFields(k, { x: coveredX, y: coveredY })),
      };
    }
    return moved;
  }

  return { scale, fidelity, warnings, fixed, moveBox, moveLayer, moveArtboard };
}

export function convertDocument(
  doc: DesignDocument,
  from: DesignTarget,
  options: RetargetOptions,
): { document: DesignDocument; fidelity: number; warnings: RetargetWarning[] } {
  const ctx = retargetContext(from, options);
  const limit = designLimit(options.to);
  const kept = doc.artboards.slice(0, limit);
  let inUse = 0;
  const marked = kept.map((a) => {
    if (a.excluded) return a;
    inUse += 1;
    return inUse > options.to.maxScreenshots ? { ...a, excluded: true } : a;
  });
  if (kept.length < doc.artboards.length || inUse > options.to.maxScreenshots) {
    ctx.warnings.push({ code: "artboards-truncated", artboardName: "", elementName: "" });
  }
  const document: DesignDocument = {
    ...doc,
    id: options.createId(),
    target: options.to.id,
    artboards: marked.map(ctx.moveArtboard),
    theme: { ...doc.theme, cornerRadius: doc.theme.cornerRadius * ctx.scale },
  };
  return { document, fidelity: ctx.fidelity, warnings: ctx.warnings };
}

type Linked = { id: string; linkId?: string | undefined };

/** Pairs sources with destinations: by link first, then by each key in turn. */
export function matchItems<S extends Linked, D extends Linked>(
  sources: readonly S[],
  destinations: readonly D[],
  keys: readonly ((item: S | D) => string)[],
): Map<S, D> {
  const matched = new Map<S, D>();
  const taken = new Set<D>();
  for (const source of sources) {
    const dest = destinations.find((d) => !taken.has(d) && linkOf(d) === linkOf(source));
    if (dest) {
      matched.set(source, dest);
      taken.add(dest);
    }
  }
  for (const key of keys) {
    const groups = new Map<string, D[]>();
    for (const d of destinations) {
      if (taken.has(d) || d.linkId !== undefined) continue;
      const k = key(d);
      groups.set(k, [...(groups.get(k) ?? []), d]);
    }
    for (const source of sources) {
      if (matched.has(source)) continue;
      const group = groups.get(key(source));
      const dest = group?.shift();
      if (dest) {
        matched.set(source, dest);
        taken.add(dest);
      }
    }
  }
  return matched;
}

export type ChangeKind = "text" | "style" | "added" | "removed" | "screen-added" | "screen-removed";

export interface SyncChange {
  key: string;
  kind: ChangeKind;
  artboardName: string;
  elementName: string;
  before?: string;
  after?: string;
}

export function textSignature(layer: Element): string {
  if (layer.type !== "richText") return "";
  const variants = Object.keys(layer.localeText ?? {})
    .sort()
    .map((language) => `${language}=${layer.localeText![language]}`);
  return [plainText(layer), ...variants].join("\0");
}

const TEXT_FIELDS = ["runs", "align", "lineHeight", "letterSpacing", "localeText", "blur", "blendMode"] as const;
const SHAPE_FIELDS = ["shape", "fill", "cornerRadius", "points", "strokeWidth", "gap", "blur", "backdropBlur", "blendMode"] as const;

function candidateFrom(dest: Element, source: Element): Element {
  const fields: readonly string[] = dest.type === "richText" ? TEXT_FIELDS : SHAPE_FIELDS;
  const next: Record<string, unknown> = { ...dest };
  for (const field of fields) {
    const value = (source as Record<string, unknown>)[field];
    if (value === undefined) delete next[field];
    else next[field] = value;
  }
  return next as Element;
}

const isTextOrShape = (e: Element) => e.type === "richText" || e.type === "shape";

export function syncDesigns(
  source: DesignDocument,
  destination: DesignDocument,
  from: DesignTarget,
  options: {
    to: DesignTarget;
    createId: () => string;
    frames?: readonly DeviceFrame[];
    accept?: (change: SyncChange) => boolean;
  },
): { document: DesignDocument; changes: SyncChange[]; warnings: RetargetWarning[] } {
  const ctx = retargetContext(from, { ...options, link: true });
  const accept = options.accept ?? (() => true);
  const changes: SyncChange[] = [];
  const boards = matchItems(source.artboards, destination.artboards, [(a) => a.name, () => ""]);
  const sourceOf = new Map([...boards].map(([s, d]) => [d, s]));

  for (const s of source.artboards) {
    if (!boards.has(s)) {
      changes.push({ key: `${linkOf(s)}:screen-added`, kind: "screen-added", artboardName: s.name, elementName: "" });
    }
  }
  const artboards = destination.artboards.map((d) => {
    const s = sourceOf.get(d);
    if (!s) {
      changes.push({ key: `${linkOf(d)}:screen-removed`, kind: "screen-removed", artboardName: d.name, elementName: "" });
      return d;
    }
    return { ...mergeArtboard(s, d), linkId: linkOf(s) };
  });

  function mergeArtboard(s: Artboard, d: Artboard): Artboard {
    const layers = matchItems(s.elements, d.elements, [(e) => `${(e as Element).type}:${(e as Element).name}`, (e) => (e as Element).type]);
    const matchedDest = new Set(layers.values());
    const result = [...d.elements];
    const boardKey = linkOf(s);
    let anchor: Element | undefined;
    for (const sl of s.elements) {
      const dl = layers.get(sl);
      if (dl) {
        const at = result.indexOf(dl);
        let current: Element = { ...dl, linkId: linkOf(sl) };
        if (isTextOrShape(sl) && isTextOrShape(dl)) {
          const moved = ctx.moveLayer(sl, d.name);
          const candidate = moved ? candidateFrom(current, moved) : current;
          if (stableJson(candidate) !== stableJson(current)) {
            const before = textSignature(current);
            const after = textSignature(candidate);
            const change: SyncChange = {
              key: `${boardKey}:${linkOf(sl)}:content`,
              kind: before !== after ? "text" : "style",
              artboardName: d.name,
              elementName: dl.name,
              ...(before !== after ? { before, after } : {}),
            };
            changes.push(change);
            if (accept(change)) current = candidate;
          }
        }
        result[at] = current;
        anchor = current;
        continue;
      }
      if (!isTextOrShape(sl)) continue;
      const moved = ctx.moveLayer(sl, d.name);
      if (!moved) continue;
      const change: SyncChange = { key: `${boardKey}:${linkOf(sl)}:added`, kind: "added", artboardName: d.name, elementName: sl.name };
      changes.push(change);
      if (accept(change)) {
        result.splice(anchor ? result.indexOf(anchor) + 1 : 0, 0, moved);
        anchor = moved;
      }
    }
    for (const dl of d.elements) {
      if (!matchedDest.has(dl) && isTextOrShape(dl)) {
        changes.push({ key: `${boardKey}:${linkOf(dl)}:removed`, kind: "removed", artboardName: d.name, elementName: dl.name });
      }
    }
    return { ...d, elements: result };
  }

  return { document: { ...destination, artboards }, changes, warnings: ctx.warnings };
}
