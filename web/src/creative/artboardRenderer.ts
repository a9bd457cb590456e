// Turns the layers of an artboard into objects of the 2D canvas library (fabric) and an
// artboard into a still picture. Built so far: backgrounds, pictures (fit, crop, corner
// radius), rectangles and ellipses, text with per-character run styles, and device frames
// with their screenshot.
import { FabricObject, Ellipse, Gradient, Rect, StaticCanvas } from "fabric";
import type { Artboard, Background, Element, ElementOf, Fill, TextRun } from "../shared/design/schema";
import { RunTextbox } from "./runText";
import { coverPlacement, frameOrFallback, screenBox } from "./frames";
import { fontStack } from "./fonts";
import { fullPictureBox } from "./fills";
import { linearGradientLine, sortStops } from "./fills";
import { loadPictureFile, pictureBitmap } from "./pictures";
import { CONFETTI_COLORS, effectParticles } from "./effects";
import { drawnParticles, particleFrame, simulatorFor } from "./particles";
import { drawParticle, starPath } from "./particleSprites";
import { shaderHost } from "./shaderHost";
import { animatedUniforms } from "./shaderSource";
import { arrowGeometry, blobPoints, burstPoints, gridLines, smoothClosedPath } from "./shapePaths";
import { exactDownscale, flattenOntoWhite } from "./imageExport";
import { drawPicture } from "./pictureLevels";
import { screenRaster, sharedScreenRaster } from "./screenRasters";
import { Recording, recordingTime } from "./recordings";
import { blurredCopy } from "./blur";
import { NEUTRAL_EFFECT, setPostEffect, type PostEffect } from "./postEffects";
import { drawKeptBackdrop, type BackdropCopy, type HoldsLayers } from "./heldLayers";

import { urlOf, type UrlLookup } from "./layerKeys";
import { ENCODERS, encodeStill, prepareStillEncoder } from "./stillEncoder";
export type { UrlLookup } from "./layerKeys";

export interface BuildOptions {
  scale: number;
  failOnMissing?: boolean;
  quietScreens?: boolean;
  /** The artboard being drawn; a layer's still blur is a fraction of its shorter side. */
  stage?: { width: number; height: number };
  /** The picture of a 3D layer; its stored render when not given. */
  scene3dPicture?: Scene3dPictureSource;
  /** Drawn once (a still): pictures go straight onto the artboard, with no off-screen copy kept for redraws. */
  drawnOnce?: boolean;
}

export class MissingPicture extends Error {}

/** A fill as the canvas library draws it, in pixel units of a box. */
export function canvasFill(fill: Background, width: number, height: number, offset = { x: 0, y: 0 }): string | Gradient<"linear"> | Gradient<"radial"> {
  if (fill.kind === "ai-chroma") return "#00ff00";
  if (fill.kind === "solid") return fill.color;
  const colorStops = sortStops(fill.stops).map((s) => ({ offset: s.offset, color: CSS.supports("color", s.color) ? s.color : "#000000" }));
  if (fill.kind === "radial-gradient") {
    const x = offset.x + fill.centerX * width;
    const y = offset.y + fill.centerY * height;
    return new Gradient({ type: "radial", gradientUnits: "pixels", coords: { x1: x, y1: y, r1: 0, x2: x, y2: y, r2: fill.radius * Math.max(width, height) }, colorStops });
  }
  const line = linearGradientLine(fill as Extract<Fill, { kind: "linear-gradient" }>, width, height, offset);
  return new Gradient({ type: "linear", gradientUnits: "pixels", coords: line, colorStops });
}

async function loadImage(url: string): Promise<HTMLImageElement | ImageBitmap> {
  if (!/^https?:/i.test(url)) {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.src = url;
    await image.decode();
    return image;
  }
  return pictureBitmap(await loadPictureFile(url));
}

async function picture(url: string | undefined, options: Pick<BuildOptions, "failOnMissing">, what: string): Promise<HTMLImageElement | ImageBitmap | null> {
  if (!url) {
    if (options.failOnMissing) throw new MissingPicture(what);
    return null;
  }
  try {
    return await loadImage(url);
  } catch (error) {
    if (options.failOnMissing) throw new MissingPicture(what);
    console.warn(`Failed to load ${what}`, error);
    return null;
  }
}

const blendOf = (layer: Element) => (layer.blendMode && layer.blendMode !== "normal" ? layer.blendMode : "source-over") as GlobalCompositeOperation;

function placed<T extends FabricObject>(object: T, layer: Element, scale: number): T {
  object.set({
    left: layer.transform.x * scale,
    top: layer.transform.y * scale,
    angle: layer.transform.rotation,
    opacity: layer.transform.opacity,
    originX: "left",
    originY: "top",
    globalCompositeOperation: blendOf(layer),
    objectCaching: false,
  });
  return object;
}

function panel(width: number, height: number, radius: number, quiet: boolean): Rect {
  const r = Math.min(radius, width / 2, height / 2);
  if (quiet) {
    const fill = new Gradient({ type: "linear", gradientUnits: "pixels", coords: { x1: 0, y1: 0, x2: width, y2: height }, colorStops: [{ offset: 0, color: "#1f2937" }, { offset: 1, color: "#0b1220" }] });
    return new Rect({ width, height, rx: r, ry: r, fill, strokeWidth: 0 });
  }
  const missing = new Rect({ width, height, rx: r, ry: r, fill: "#f1f5f9", strokeWidth: 0, objectCaching: false });
  const plain = missing._render.bind(missing);
  missing._render = function render(ctx: CanvasRenderingContext2D) {
    plain(ctx);
    crossedOutPicture(ctx, Math.max(0.16 * Math.min(width, height), 12) / 24);
  };
  return missing;
}

/** A 24-unit picture icon (frame, sun, hills) struck through, centred at the origin. */
function crossedOutPicture(ctx: CanvasRenderingContext2D, k: number): void {
  ctx.save();
  ctx.scale(k, k);
  ctx.translate(-12, -12);
  ctx.strokeStyle = "#94a3b8";
  ctx.lineWidth = 2 / k;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  ctx.beginPath();
  ctx.roundRect(3, 3, 18, 18, 2);
  ctx.moveTo(10.5, 9);
  ctx.arc(9, 9, 1.5, 0, 2 * Math.PI);
  ctx.moveTo(21, 15);
  ctx.lineTo(16, 10);
  ctx.lineTo(5, 21);
  ctx.moveTo(2, 2);
  ctx.lineTo(22, 22);
  ctx.stroke();
  ctx.restore();
}

type Sides = { top: number; right: number; bottom: number; left: number };
type PictureShadow = NonNullable<ElementOf<"image">["shadow"]>;

/** Alpha from the edge inward over a fade. */
export const FADE_STOPS: readonly [number, number][] = [
  [0, 0],
  [0.25, 0.16],
  [0.5, 0.5],
  [0.75, 0.84],
  [1, 1],
];

/** Multiplies the canvas's alpha by a ramp over each faded side. */
export function applyFades(ctx: CanvasRenderingContext2D, width: number, height: number, fade: Sides): void {
  const ramps: [number, number, number, number, number][] = [
    [fade.left, 0, 0, fade.left * width, 0],
    [fade.right, width, 0, width - fade.right * width, 0],
    [fade.top, 0, 0, 0, fade.top * height],
    [fade.bottom, 0, height, 0, height - fade.bottom * height],
  ];
  ctx.save();
  ctx.globalCompositeOperation = "destination-in";
  for (const [amount, x1, y1, x2, y2] of ramps) {
    if (!(amount > 0)) continue;
    const g = ctx.createLinearGradient(x1, y1, x2, y2);
    for (const [at, alpha] of FADE_STOPS) g.addColorStop(at, `rgba(0,0,0,${alpha})`);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, width, height);
  }
  ctx.restore();
}

/** A picture fitted into a box, cut to the visible part with rounded corners, faded and shadowed. */
/** Picture objects whose source changes (recordings) repaint their off-screen layer on demand. */
export interface Repaintable {
  repaint(): void;
}

function fittedPicture(
  source: HTMLImageElement | ImageBitmap | HTMLCanvasElement,
  full: { width: number; height: number },
  fit: "cover" | "contain" | "fill",
  crop: { left: number; top: number },
  visible: { width: number; height: number },
  radius: number,
  extras: PictureExtras,
): FabricObject & Repaintable {
  const pw = Math.max(1, source.width);
  const ph = Math.max(1, source.height);
  let sx = full.width / pw;
  let sy = full.height / ph;
  if (fit !== "fill") sx = sy = fit === "cover" ? Math.max(sx, sy) : Math.min(sx, sy);
  const drawnW = Math.min(full.width, pw * sx);
  const drawnH = Math.min(full.height, ph * sy);
  const srcX = (pw - drawnW / sx) / 2;
  const srcY = (ph - drawnH / sy) / 2;
  const destX = (full.width - drawnW) / 2 - crop.left * full.width;
  const destY = (full.height - drawnH) / 2 - crop.top * full.height;
  return pictureWrapper(visible, radius, extras, (ctx) => drawPicture(ctx, source, srcX, srcY, drawnW / sx, drawnH / sy, destX, destY, drawnW, drawnH));
}

const MAX_PICTURE_LAYER_PIXELS = 16_000_000;

type PictureExtras = { fade?: Sides | undefined; shadow?: PictureShadow | undefined; scale: number };

/**
 * A wrapper of the visible box that shows what `paint` draws, clipped to a rounded rectangle,
 * from an off-screen layer with the edge fades applied, over its shadow; `repaint` redraws it.
 * The layer follows the drawing scale except while the wrapper is being moved.
 */
function pictureWrapper(
  visible: { width: number; height: number },
  radius: number,
  extras: PictureExtras,
  paint: (ctx: CanvasRenderingContext2D) => void,
): Rect & ShadowStrength & Repaintable & HoldsLayers {
  const r = Math.min(radius, visible.width / 2, visible.height / 2);
  const layer = document.createElement("canvas");
  const ctx = layer.getContext("2d");
  let density = 0;
  let painted = 0;
  const repaint = () => {
    if (!ctx) return;
    layer.width = Math.max(1, Math.round(visible.width * density));
    layer.height = Math.max(1, Math.round(visible.height * density));
    ctx.save();
    ctx.scale(layer.width / visible.width, layer.height / visible.height);
    ctx.beginPath();
    ctx.roundRect(0, 0, visible.width, visible.height, r);
    ctx.clip();
    paint(ctx);
    ctx.restore();
    if (extras.fade) applyFades(ctx, layer.width, layer.height, extras.fade);
    painted += 1;
  };
  /** The layer follows the drawing scale, up to 16,000,000 pixels. */
  const paintAt = (scale: number) => {
    const wanted = Math.min(scale, Math.sqrt(MAX_PICTURE_LAYER_PIXELS / Math.max(1, visible.width * visible.height)));
    if (Math.abs(wanted - density) <= 0.001) return;
    density = wanted;
    repaint();
  };
  paintAt(1);
  const shadow = extras.shadow && !extras.shadow.hidden ? extras.shadow : undefined;
  const silhouette = { made: -1, picture: null as ShadowPicture | null };
  const wrapper = new Rect({ width: visible.width, height: visible.height, fill: "transparent", strokeWidth: 0, objectCaching: false }) as Rect & ShadowStrength & Repaintable & HoldsLayers;
  wrapper.shadowStrength = 1;
  wrapper.layersHeld = false;
  wrapper.repaint = repaint;
  wrapper._render = function render(target: CanvasRenderingContext2D) {
    if (!wrapper.layersHeld) paintAt(drawingScale(target));
    target.save();
    target.translate(-visible.width / 2, -visible.height / 2);
    if (shadow && ctx) {
      if (silhouette.made !== painted) {
        silhouette.picture = shadowPicture(layer, shadow, extras.scale * density);
        silhouette.made = painted;
      }
      target.save();
      target.scale(visible.width / layer.width, visible.height / layer.height);
      if (silhouette.picture) drawShadow(target, silhouette.picture, shadow, extras.scale * density, wrapper.shadowStrength);
      target.restore();
    }
    target.drawImage(layer, 0, 0, visible.width, visible.height);
    target.restore();
  };
  return wrapper;
}

/** Picture objects with a shadow: the animated strength its opacity is multiplied by. */
export interface ShadowStrength {
  shadowStrength: number;
}

/** The layer's silhouette in the shadow colour, padded by twice the blur and blurred; kept until the layer is repainted. */
type ShadowPicture = { canvas: HTMLCanvasElement; pad: number };

function shadowPicture(layer: HTMLCanvasElement, shadow: PictureShadow, scale: number): ShadowPicture | null {
  const blur = shadow.blur * scale;
  const pad = Math.ceil(2 * blur);
  const silhouette = Object.assign(document.createElement("canvas"), { width: layer.width + 2 * pad, height: layer.height + 2 * pad });
  const s = silhouette.getContext("2d");
  if (!s) return null;
  s.drawImage(layer, pad, pad);
  s.globalCompositeOperation = "source-in";
  s.fillStyle = shadow.color;
  s.fillRect(0, 0, silhouette.width, silhouette.height);
  return { canvas: blur > 0 ? (blurredCopy(silhouette, blur) ?? silhouette) : silhouette, pad };
}

/** The shadow picture under the layer at the shadow's offsets, alpha and blend mode. */
function drawShadow(target: CanvasRenderingContext2D, picture: ShadowPicture, shadow: PictureShadow, scale: number, strength: number): void {
  target.save();
  target.globalAlpha *= shadow.opacity * strength;
  if (shadow.blendMode && shadow.blendMode !== "normal") target.globalCompositeOperation = shadow.blendMode as GlobalCompositeOperation;
  target.drawImage(picture.canvas, shadow.offsetX * scale - picture.pad, shadow.offsetY * scale - picture.pad);
  target.restore();
}

/** A flipped picture is built with swapped fades and negated shadow offsets, then mirrored. */
function flippedExtras(layer: ElementOf<"image"> | ElementOf<"video">, scale: number) {
  let fade = layer.fade;
  let shadow = layer.shadow;
  if (fade && layer.flipX) fade = { ...fade, left: fade.right, right: fade.left };
  if (fade && layer.flipY) fade = { ...fade, top: fade.bottom, bottom: fade.top };
  if (shadow && (layer.flipX || layer.flipY)) {
    shadow = { ...shadow, offsetX: layer.flipX ? -shadow.offsetX : shadow.offsetX, offsetY: layer.flipY ? -shadow.offsetY : shadow.offsetY };
  }
  return { fade, shadow, scale };
}

const NO_CROP = { top: 0, right: 0, bottom: 0, left: 0 };

/** A picture or recording frame in a layer's box: fitted, cropped, rounded, faded, shadowed, flipped. */
function pictureLayer(
  layer: ElementOf<"image"> | ElementOf<"video">,
  source: HTMLImageElement | ImageBitmap | HTMLCanvasElement,
  s: number,
): FabricObject & Repaintable {
  const visible = { width: layer.transform.width * s, height: layer.transform.height * s };
  const crop = layer.crop ?? NO_CROP;
  const full = fullPictureBox({ x: 0, y: 0, ...visible, rotation: 0 }, crop);
  const object = fittedPicture(source, full, layer.fit, crop, visible, layer.cornerRadius * s, flippedExtras(layer, s)) as FabricObject & Repaintable;
  object.set({ flipX: layer.flipX ?? false, flipY: layer.flipY ?? false });
  return placed(object, layer, s);
}

/** What shows where a picture or recording is missing: the export's dark panel or the editor's light one. */
function missingPanel(layer: Element & { cornerRadius: number }, options: BuildOptions): FabricObject {
  const s = options.scale;
  return placed(panel(layer.transform.width * s, layer.transform.height * s, layer.cornerRadius * s, options.quietScreens ?? false), layer, s);
}

/** An image whose asset has no address yet, in the editor. */
function importedImagePlaceholder(layer: ElementOf<"image">, s: number): FabricObject {
  const w = layer.transform.width * s;
  const h = layer.transform.height * s;
  const r = Math.min(layer.cornerRadius * s, w / 2, h / 2);
  const wrapper = new Rect({ width: w, height: h, fill: "transparent", strokeWidth: 0, objectCaching: false });
  wrapper._render = function render(ctx: CanvasRenderingContext2D) {
    ctx.save();
    ctx.translate(-w / 2, -h / 2);
    ctx.fillStyle = "#dbeafe";
    ctx.beginPath();
    ctx.roundRect(0, 0, w, h, r);
    ctx.fill();
    ctx.font = `600 14px ${fontStack("Inter")}`;
    ctx.fillStyle = "#2563eb";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText("Imported image", w / 2, h / 2, w);
    ctx.restore();
  };
  return placed(wrapper, layer, s);
}

async function imageObject(layer: ElementOf<"image">, urls: UrlLookup, options: BuildOptions): Promise<FabricObject> {
  const url = urlOf(urls, layer.assetId);
  if (!url && !options.failOnMissing && !options.quietScreens) return importedImagePlaceholder(layer, options.scale);
  const source = await picture(url, options, "image asset");
  return source ? pictureLayer(layer, source, options.scale) : missingPanel(layer, options);
}

/** A recording shown by an object, brought to a time by `bringMediaTo`. */
export interface MediaAttachment {
  recording: Recording;
  trimStart: number;
  loop: boolean;
  /** Draws the recording's current frame into the object. */
  redraw(): void;
}

type MediaHolder = FabricObject & { media?: MediaAttachment };

export const mediaOf = (object: FabricObject): MediaAttachment | undefined => (object as MediaHolder).media;

async function recordingOrNull(url: string | undefined, options: BuildOptions, what: string, failure: string, assetId: string | undefined): Promise<Recording | null> {
  if (!url) {
    if (options.failOnMissing) throw new MissingPicture(what);
    return null;
  }
  try {
    return await Recording.load(url);
  } catch (error) {
    if (options.failOnMissing) throw new MissingPicture(what);
    console.warn(failure, assetId, error);
    return null;
  }
}

async function videoObject(layer: ElementOf<"video">, urls: UrlLookup, options: BuildOptions): Promise<FabricObject> {
  const recording = await recordingOrNull(urlOf(urls, layer.assetId), options, "video asset", "Failed to load video asset", layer.assetId);
  if (!recording) return missingPanel(layer, options);
  const trimStart = layer.trimStart ?? 0;
  await recording.seek(trimStart);
  recording.capture();
  const object = pictureLayer(layer, recording.frame, options.scale);
  (object as MediaHolder).media = {
    recording,
    trimStart,
    loop: layer.loop ?? false,
    redraw: () => {
      recording.capture();
      object.repaint();
    },
  };
  return object;
}

/** Where a 3D layer's picture comes from; the 3D studio may give its own renders. */
export type Scene3dPictureSource = (layer: ElementOf<"scene3d">, urls: UrlLookup, options: BuildOptions) => Promise<HTMLImageElement | ImageBitmap | HTMLCanvasElement | null>;

/** By default a 3D layer shows its stored render, loaded like any picture. */
export const storedScene3dRender: Scene3dPictureSource = (layer, urls, options) =>
  layer.renderAssetId ? picture(urlOf(urls, layer.renderAssetId), options, "3D render") : Promise.resolve(null);

function scene3dPlaceholder(w: number, h: number): FabricObject {
  const wrapper = new Rect({ width: w, height: h, fill: "transparent", strokeWidth: 0, objectCaching: false });
  wrapper._render = function render(ctx: CanvasRenderingContext2D) {
    ctx.save();
    ctx.translate(-w / 2, -h / 2);
    ctx.beginPath();
    ctx.roundRect(0, 0, w, h, Math.min(24, w / 2, h / 2));
    ctx.fillStyle = "#e8edff";
    ctx.fill();
    ctx.setLineDash([8, 8]);
    ctx.strokeStyle = "#a5b4fc";
    ctx.stroke();
    const size = 0.06 * w;
    ctx.font = `700 ${size}px ${fontStack("Inter")}`;
    ctx.fillStyle = "#4f46e5";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.fillText("3D render", w / 2, 0.42 * h - (1.3 * size) / 2, 0.8 * w);
    ctx.fillText("Open Advanced to edit", w / 2, 0.42 * h + (1.3 * size) / 2, 0.8 * w);
    ctx.restore();
  };
  return wrapper;
}

async function scene3dObject(layer: ElementOf<"scene3d">, urls: UrlLookup, options: BuildOptions): Promise<FabricObject> {
  const s = options.scale;
  const visible = { width: layer.transform.width * s, height: layer.transform.height * s };
  const source = await (options.scene3dPicture ?? storedScene3dRender)(layer, urls, options);
  if (!source) return placed(scene3dPlaceholder(visible.width, visible.height), layer, s);
  const crop = layer.crop ?? NO_CROP;
  const full = fullPictureBox({ x: 0, y: 0, ...visible, rotation: 0 }, crop);
  const shadow = layer.shadow;
  return placed(fittedPicture(source, full, "contain", crop, visible, 0, { fade: layer.fade, shadow, scale: s }), layer, s);
}

function shapeObject(layer: ElementOf<"shape">, scale: number): FabricObject {
  const width = layer.transform.width * scale;
  const height = layer.transform.height * scale;
  const fill = canvasFill(layer.fill, width, height);
  const radius = Math.min(layer.cornerRadius * scale, width / 2, height / 2);
  const blur = (layer.blur ?? 0) * scale;
  const backdrop = (layer.backdropBlur ?? 0) * scale;
  if (!(blur > 0) && !(backdrop > 0)) {
    if (layer.shape === "rectangle") return placed(new Rect({ width, height, rx: radius, ry: radius, fill, strokeWidth: 0 }), layer, scale);
    if (layer.shape === "ellipse") return placed(new Ellipse({ rx: width / 2, ry: height / 2, fill, strokeWidth: 0 }), layer, scale);
  }
  const stroke = (layer.strokeWidth ?? 4) * scale;
  const ink = layer.fill.kind === "solid" ? layer.fill.color : "#000000";
  const paint = (ctx: CanvasRenderingContext2D) => {
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    ctx.strokeStyle = ink;
    ctx.lineWidth = stroke;
    drawShape(ctx, layer, width, height, stroke, fill, radius);
  };
  const blurred = new ReusedRaster();
  const wrapper = new Rect({ width, height, fill: "transparent", strokeWidth: 0, objectCaching: false }) as Rect & HoldsLayers;
  wrapper.layersHeld = false;
  let underneath: BackdropCopy | null = null;
  wrapper._render = function render(ctx: CanvasRenderingContext2D) {
    ctx.save();
    ctx.translate(-width / 2, -height / 2);
    if (backdrop > 0) {
      const outline = shapeOutline(layer, width, height, radius);
      if (wrapper.layersHeld && underneath) drawKeptBackdrop(ctx, outline, underneath);
      else underneath = drawBackdrop(ctx, outline, width, height, backdrop);
    }
    if (blur > 0) drawBlurred(ctx, blurred, paint, width, height, blur);
    else paint(ctx);
    ctx.restore();
  };
  return placed(wrapper, layer, scale);
}

/** The filled outline of a shape, or its box for the stroked kinds. */
function shapeOutline(layer: ElementOf<"shape">, w: number, h: number, radius: number): Path2D {
  const path = new Path2D();
  switch (layer.shape) {
    case "rectangle":
      path.roundRect(0, 0, w, h, radius);
      return path;
    case "ellipse":
      path.ellipse(w / 2, h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
      return path;
    case "blob":
      return smoothClosedPath(blobPoints(layer.id, layer.points ?? 6, w, h));
    case "burst":
      burstPoints(layer.points ?? 12, w, h).forEach(([x, y], i) => (i ? path.lineTo(x, y) : path.moveTo(x, y)));
      path.closePath();
      return path;
    default:
      path.rect(0, 0, w, h);
      return path;
  }
}

const drawingScale = (ctx: CanvasRenderingContext2D) => {
  const m = ctx.getTransform();
  return Math.hypot(m.a, m.b) || 1;
};

/** An off-screen picture kept while the drawing scale it was made at stays the same. */
class ReusedRaster {
  private canvas: HTMLCanvasElement | null = null;
  private density = 0;

  get(density: number, make: () => HTMLCanvasElement | null): HTMLCanvasElement | null {
    if (!this.canvas || Math.abs(density - this.density) > 0.001) {
      this.canvas = make();
      this.density = density;
    }
    return this.canvas;
  }
}

/** Paints into an off-screen canvas padded by twice the blur, blurs it and draws it back. */
function drawBlurred(ctx: CanvasRenderingContext2D, reused: ReusedRaster, paint: (c: CanvasRenderingContext2D) => void, w: number, h: number, blur: number): void {
  const density = drawingScale(ctx);
  const pad = Math.ceil(2 * blur);
  const picture = reused.get(density, () => {
    const canvas = Object.assign(document.createElement("canvas"), {
      width: Math.max(1, Math.ceil((w + 2 * pad) * density)),
      height: Math.max(1, Math.ceil((h + 2 * pad) * density)),
    });
    const off = canvas.getContext("2d");
    if (!off) return null;
    off.scale(density, density);
    off.translate(pad, pad);
    paint(off);
    return blurredCopy(canvas, blur * density);
  });
  if (picture) ctx.drawImage(picture, -pad, -pad, w + 2 * pad, h + 2 * pad);
  else paint(ctx);
}

/** What is already drawn under the box (padded), blurred and drawn inside the outline; answers the copy. */
function drawBackdrop(ctx: CanvasRenderingContext2D, outline: Path2D, w: number, h: number, radius: number): BackdropCopy | null {
  const m = ctx.getTransform();
  const density = drawingScale(ctx);
  const pad = Math.ceil(2 * radius);
  const corners = [[-pad, -pad], [w + pad, -pad], [w + pad, h + pad], [-pad, h + pad]].map(([x, y]) => m.transformPoint(new DOMPoint(x, y)));
  const x0 = Math.max(0, Math.floor(Math.min(...corners.map((p) => p.x))));
  const y0 = Math.max(0, Math.floor(Math.min(...corners.map((p) => p.y))));
  const x1 = Math.min(ctx.canvas.width, Math.ceil(Math.max(...corners.map((p) => p.x))));
  const y1 = Math.min(ctx.canvas.height, Math.ceil(Math.max(...corners.map((p) => p.y))));
  if (x1 <= x0 || y1 <= y0) return null;
  let under: ImageData;
  try {
    under = ctx.getImageData(x0, y0, x1 - x0, y1 - y0);
  } catch {
    return null; // a picture from another origin made the canvas unreadable
  }
  const copy = Object.assign(document.createElement("canvas"), { width: x1 - x0, height: y1 - y0 });
  copy.getContext("2d")?.putImageData(under, 0, 0);
  const soft = blurredCopy(copy, radius * density);
  if (!soft) return null;
  const kept = { picture: soft, x: x0, y: y0, taken: m };
  drawKeptBackdrop(ctx, outline, kept);
  return kept;
}

function drawShape(ctx: CanvasRenderingContext2D, layer: ElementOf<"shape">, w: number, h: number, stroke: number, fill: ReturnType<typeof canvasFill>, radius: number): void {
  const paint = (path: Path2D) => {
    ctx.fillStyle = typeof fill === "string" ? fill : fill.toLive(ctx);
    ctx.fill(path);
  };
  switch (layer.shape) {
    case "rectangle":
    case "ellipse":
    case "blob":
    case "burst":
      paint(shapeOutline(layer, w, h, radius));
      return;
    case "line":
      ctx.beginPath();
      ctx.moveTo(0, h / 2);
      ctx.lineTo(w, h / 2);
      ctx.stroke();
      return;
    case "grid": {
      const gap = (layer.gap ?? 48) * (w / Math.max(1, layer.transform.width));
      ctx.beginPath();
      ctx.rect(0, 0, w, h);
      ctx.clip();
      ctx.beginPath();
      for (const x of gridLines(w, gap)) {
        ctx.moveTo(x, 0);
        ctx.lineTo(x, h);
      }
      for (const y of gridLines(h, gap)) {
        ctx.moveTo(0, y);
        ctx.lineTo(w, y);
      }
      ctx.stroke();
      return;
    }
    case "arrow": {
      const g = arrowGeometry(w, h, stroke, layer.bend ?? 0.3);
      ctx.beginPath();
      ctx.moveTo(...g.start);
      ctx.quadraticCurveTo(...g.control, ...g.shaftEnd);
      ctx.stroke();
      const head = new Path2D();
      g.head.forEach(([x, y], i) => (i ? head.lineTo(x, y) : head.moveTo(x, y)));
      head.closePath();
      ctx.fillStyle = ctx.strokeStyle;
      ctx.fill(head);
      ctx.lineWidth = 0.4 * stroke;
      ctx.stroke(head);
      return;
    }
  }
}

/** Loads every run's face; a face that fails is logged and the text drawn with the fallback. */
async function loadRunFonts(runs: readonly TextRun[]): Promise<void> {
  const faces = new Set(runs.map((r) => `${r.italic ? "italic " : ""}${r.fontWeight} 16px ${fontStack(r.fontFamily)}`));
  await Promise.all(
    [...faces].map((face) =>
      document.fonts.load(face).then(
        () => undefined,
        (error: unknown) => console.warn("Could not load the editor font", face, error),
      ),
    ),
  );
}

async function textObject(layer: ElementOf<"richText">, scale: number): Promise<FabricObject> {
  await loadRunFonts(layer.runs);
  const text = layer.runs.map((r) => r.text).join("");
  const first = layer.runs[0]!;
  const styles: Record<number, Record<number, Record<string, unknown>>> = {};
  let line = 0;
  let column = 0;
  for (const run of layer.runs) {
    const style = {
      // Gradient runs get their gradient per line once the box is laid out.
      fill: run.fill.kind === "solid" ? run.fill.color : "#000000",
      fontFamily: fontStack(run.fontFamily),
      fontSize: run.fontSize * scale,
      fontWeight: run.fontWeight,
      fontStyle: run.italic ? "italic" : "normal",
      underline: run.underline,
      ...(run.backgroundColor ? { textBackgroundColor: run.backgroundColor } : {}),
    };
    for (const ch of run.text) {
      if (ch === "\n") {
        line += 1;
        column = 0;
        continue;
      }
      (styles[line] ??= {})[column] = style;
      column += 1;
    }
  }
  const box = new RunTextbox(text, {
    width: layer.transform.width * scale,
    fontFamily: fontStack(first.fontFamily),
    fontSize: first.fontSize * scale,
    fontWeight: first.fontWeight,
    fill: first.fill.kind === "solid" ? first.fill.color : "#000000",
    textAlign: layer.align,
    lineHeight: layer.lineHeight,
    charSpacing: layer.letterSpacing * 10,
    splitByGrapheme: false,
    styles,
  });
  const shadows = layer.runs.map((r) =>
    r.shadow && !r.shadow.hidden ? { color: r.shadow.color, blur: r.shadow.blur * scale, offsetX: r.shadow.offsetX * scale, offsetY: r.shadow.offsetY * scale } : undefined,
  );
  box.useRuns(layer.runs, shadows, canvasFill);
  box.setControlsVisibility({ tl: false, tr: false, bl: false, br: false, mt: false, mb: false });
  return placed(box, layer, scale);
}

async function deviceObject(layer: ElementOf<"deviceFrame">, urls: UrlLookup, options: BuildOptions): Promise<FabricObject> {
  const s = options.scale;
  const frame = frameOrFallback(layer.frameAssetId);
  const boxW = layer.transform.width * s;
  const boxH = layer.transform.height * s;
  const k = Math.min(boxW / frame.intrinsicSize.width, boxH / frame.intrinsicSize.height);
  const fw = frame.intrinsicSize.width * k;
  const fh = frame.intrinsicSize.height * k;
  const screen = screenBox(frame, fw, fh);
  const framePicture = await picture(frame.assetUrl, options, "device frame");
  const videoUrl = urlOf(urls, layer.screenVideoAssetId);
  const recording = videoUrl ? await recordingOrNull(videoUrl, options, "screen recording", "Failed to load screen recording", layer.screenVideoAssetId) : null;
  const shotUrl = urlOf(urls, layer.screenshotAssetId);
  const shot = recording ? recording.frame : shotUrl ? await picture(shotUrl, options, "screenshot asset") : null;
  // A recording repaints its own raster with each frame; a still shares one with the other devices
  // showing it. A still drawn once (an export) is drawn straight from its picture.
  let raster: { canvas: HTMLCanvasElement; repaint: () => void } | null = null;
  if (shot && recording) raster = screenRaster(shot, screen);
  else if (shot && shotUrl && !options.drawnOnce) raster = { canvas: sharedScreenRaster(shotUrl, shot, screen), repaint: () => undefined };
  const direct = shot && !raster ? { picture: shot, source: coverPlacement(shot.width, shot.height, screen).source } : null;
  const wrapper = new Rect({ width: boxW, height: boxH, fill: "transparent", strokeWidth: 0, objectCaching: false }) as Rect & { media?: MediaAttachment };
  if (recording) {
    wrapper.media = {
      recording,
      trimStart: 0,
      loop: true,
      redraw: () => {
        recording.capture();
        raster?.repaint();
      },
    };
  }
  wrapper._render = function render(ctx: CanvasRenderingContext2D) {
    ctx.save();
    ctx.translate(-boxW / 2 + (boxW - fw) / 2, -boxH / 2 + (boxH - fh) / 2);
    ctx.save();
    ctx.beginPath();
    ctx.roundRect(screen.x, screen.y, screen.width, screen.height, screen.radius);
    ctx.clip();
    if (raster) {
      ctx.drawImage(raster.canvas, screen.x, screen.y, screen.width, screen.height);
    } else if (direct) {
      const { picture: p, source } = direct;
      drawPicture(ctx, p, source.x, source.y, source.width, source.height, screen.x, screen.y, screen.width, screen.height);
    } else if (options.quietScreens || shotUrl) {
      // A screenshot that failed to load: the export's dark panel or the missing-picture panel.
      ctx.translate(screen.x, screen.y);
      panel(screen.width, screen.height, 0, options.quietScreens ?? false).set({ left: 0, top: 0, originX: "left", originY: "top" }).render(ctx);
    } else {
      ctx.fillStyle = "#111827";
      ctx.fillRect(screen.x, screen.y, screen.width, screen.height);
      const hint = layer.screenshotAssetId ? "Loading screenshot…" : "Drop screenshot";
      ctx.font = `700 ${0.052 * screen.width}px ${fontStack("Inter")}`;
      ctx.fillStyle = "#64748b";
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillText(hint, screen.x + screen.width / 2, screen.y + 0.48 * screen.height, 0.8 * screen.width);
    }
    ctx.restore();
    if (framePicture) ctx.drawImage(framePicture, 0, 0, fw, fh);
    ctx.restore();
  };
  return placed(wrapper, layer, s);
}

/** Objects whose picture depends on time (effects, particles, shaders) keep it here. */
export interface TimedObject {
  mediaTime: number;
  loopLength?: number;
  uniforms?: Record<string, number>;
}

export function setMediaTime(object: FabricObject, time: number, loopLength?: number, uniforms?: Record<string, number>): boolean {
  const timed = object as FabricObject & Partial<TimedObject>;
  if (timed.mediaTime === undefined) return false;
  timed.mediaTime = time;
  if (loopLength !== undefined) timed.loopLength = loopLength;
  if (uniforms) timed.uniforms = uniforms;
  return true;
}

/**
 * Brings an object's timed content to a time: effects, particles and shaders, and its recording —
 * seeked exactly without `playing` (exports), followed loosely during playback. Answers whether
 * the object holds any timed content.
 */
export async function bringMediaTo(object: FabricObject, time: number, playing?: boolean): Promise<boolean> {
  const timed = setMediaTime(object, time);
  const media = mediaOf(object);
  if (!media) return timed;
  const at = recordingTime(time, media.recording.duration, media.trimStart, media.loop);
  if (playing === undefined) await media.recording.seek(at);
  else media.recording.follow(at, playing);
  media.redraw();
  return true;
}

/** Stops and releases every recording the objects hold. */
export function disposeMedia(objects: readonly (FabricObject | null | undefined)[]): void {
  for (const object of objects) if (object) mediaOf(object)?.recording.release();
}

/** Waits for every build; when one failed, releases what the others loaded and fails with the first reason. */
export async function settleAll(builds: readonly Promise<FabricObject | null>[]): Promise<(FabricObject | null)[]> {
  const settled = await Promise.allSettled(builds);
  const failed = settled.find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (!failed) return settled.map((r) => (r as PromiseFulfilledResult<FabricObject | null>).value);
  disposeMedia(settled.map((r) => (r.status === "fulfilled" ? r.value : null)));
  throw failed.reason;
}

function timedWrapper(width: number, height: number, draw: (ctx: CanvasRenderingContext2D, self: TimedObject) => void, time = 0): FabricObject {
  const wrapper = new Rect({ width, height, fill: "transparent", strokeWidth: 0, objectCaching: false }) as Rect & TimedObject;
  wrapper.mediaTime = time;
  wrapper._render = function render(ctx: CanvasRenderingContext2D) {
    ctx.save();
    ctx.translate(-width / 2, -height / 2);
    ctx.beginPath();
    ctx.rect(0, 0, width, height);
    ctx.clip();
    draw(ctx, wrapper);
    ctx.restore();
  };
  return wrapper;
}


function effectObject(layer: ElementOf<"effect">, scale: number): FabricObject {
  const w = layer.transform.width * scale;
  const h = layer.transform.height * scale;
  return placed(
    timedWrapper(w, h, (ctx, self) => {
      for (const p of effectParticles(layer, w, h, self.mediaTime)) {
        if (p.alpha <= 0.01 || p.size <= 0) continue;
        const e = p.size;
        ctx.save();
        ctx.globalAlpha = Math.min(1, p.alpha);
        ctx.fillStyle = ctx.strokeStyle = p.tint ? CONFETTI_COLORS[(p.tint - 1) % 5]! : layer.color;
        ctx.translate(p.x, p.y);
        const r = (p.rotation * Math.PI) / 180;
        switch (layer.effect) {
          case "rain":
            ctx.lineWidth = Math.max(1, 0.08 * e);
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.moveTo(-Math.sin(r) * e, -Math.cos(r) * e);
            ctx.lineTo(Math.sin(r) * e, Math.cos(r) * e);
            ctx.stroke();
            break;
          case "confetti":
            ctx.rotate(r);
            ctx.scale(1, Math.cos(2 * r));
            ctx.fillRect(-e, -0.45 * e, 2 * e, 0.9 * e);
            break;
          case "sparkles":
            ctx.rotate(r);
            starPath(ctx, 8, e, 0.22 * e);
            ctx.fill();
            break;
          case "bokeh": {
            const g = ctx.createRadialGradient(0, 0, 0, 0, 0, e);
            g.addColorStop(0, layer.color);
            g.addColorStop(0.7, layer.color);
            g.addColorStop(1, "rgba(0,0,0,0)");
            ctx.fillStyle = g;
            ctx.beginPath();
            ctx.arc(0, 0, e, 0, 2 * Math.PI);
            ctx.fill();
            break;
          }
          case "bubbles":
            ctx.lineWidth = Math.max(1, 0.12 * e);
            ctx.beginPath();
            ctx.arc(0, 0, e, 0, 2 * Math.PI);
            ctx.stroke();
            break;
          default:
            ctx.beginPath();
            ctx.arc(0, 0, e, 0, 2 * Math.PI);
            ctx.fill();
        }
        ctx.restore();
      }
    }),
    layer,
    scale,
  );
}

/** A shader's texture pictures; one that is missing or fails leaves its channel empty. */
async function shaderTextures(layer: ElementOf<"shader">, urls: UrlLookup): Promise<(TexImageSource | undefined)[]> {
  const ids = (layer.textures ?? []).slice(0, 2);
  return Promise.all(ids.map(async (id) => (await picture(urlOf(urls, id), { failOnMissing: false }, "shader texture")) ?? undefined));
}

function shaderObject(layer: ElementOf<"shader">, scale: number, channels: (TexImageSource | undefined)[] = []): FabricObject {
  const w = layer.transform.width * scale;
  const h = layer.transform.height * scale;
  const raster = document.createElement("canvas");
  return placed(
    timedWrapper(
      w,
      h,
      (ctx, self) => {
        const density = Math.min(1, 4096 / Math.max(w, h));
        const uniforms = animatedUniforms(layer.uniforms ?? {}, self.uniforms ?? {});
        let error: string | undefined;
        try {
          error = shaderHost().draw({ code: layer.code, uniforms, width: Math.max(1, Math.round(w * density)), height: Math.max(1, Math.round(h * density)), time: self.mediaTime, channels, target: raster });
        } catch (e) {
          error = e instanceof Error ? e.message : String(e);
        }
        if (error) {
          ctx.fillStyle = "rgba(220, 38, 38, 0.18)";
          ctx.fillRect(0, 0, w, h);
          ctx.fillStyle = "#b91c1c";
          ctx.font = `${Math.max(12, 0.04 * Math.min(w, h))}px ${fontStack("Inter")}`;
          ctx.textAlign = "center";
          ctx.textBaseline = "middle";
          ctx.fillText("Shader error", w / 2, h / 2);
          return;
        }
        ctx.drawImage(raster, 0, 0, w, h);
      },
      layer.stillTime ?? 0,
    ),
    layer,
    scale,
  );
}

/** The picture of an "image" sprite: none without an address; a picture that fails fails the build. */
async function spritePicture(layer: ElementOf<"particles">, urls: UrlLookup): Promise<HTMLImageElement | ImageBitmap | null> {
  if (layer.sprite !== "image") return null;
  const url = urlOf(urls, layer.assetId);
  return url ? loadImage(url) : null;
}

function particlesObject(layer: ElementOf<"particles">, scale: number, sprite: HTMLImageElement | ImageBitmap | null = null): FabricObject {
  const w = layer.transform.width * scale;
  const h = layer.transform.height * scale;
  const unit = Math.min(w, h);
  const { id: _id, linkId: _l, name: _n, type: _t, transform: _tr, locked: _lo, hidden: _h, blendMode: _b, localeTransform: _lt, animation: _a, depth: _d, ...settings } = layer;
  return placed(
    timedWrapper(w, h, (ctx, self) => {
      const sim = simulatorFor(settings, w / h);
      const drawn = drawnParticles(sim, particleFrame(sim, self.mediaTime, self.loopLength));
      ctx.globalCompositeOperation = layer.blend === "add" ? "lighter" : layer.blend === "screen" ? "screen" : "source-over";
      for (const r of drawn.ripples) {
        ctx.globalAlpha = Math.max(0, r.alpha);
        ctx.strokeStyle = r.color;
        ctx.lineWidth = Math.max(1, 0.0015 * unit);
        ctx.beginPath();
        ctx.ellipse(r.x * unit, r.y * unit, r.radius * unit, 0.275 * r.radius * unit, 0, 0, 2 * Math.PI);
        ctx.stroke();
      }
      for (const p of drawn.particles) drawParticle(ctx, p, unit, layer.sprite, sprite);
    }),
    layer,
    scale,
  );
}

/** The canvas object of one layer, or nothing for kinds this renderer does not draw yet. */
export async function buildLayerObject(layer: Element, urls: UrlLookup, options: BuildOptions): Promise<FabricObject | null> {
  const object = await buildPlainObject(layer, urls, options);
  const still = layer.type !== "shape" && "blur" in layer ? (layer.blur ?? 0) : 0;
  if (object && options.stage && still > 0) {
    setPostEffect(object, { ...NEUTRAL_EFFECT, blur: still * Math.min(options.stage.width, options.stage.height) });
  }
  return object;
}

const hasSides = (sides: Sides | undefined) => !!sides && (sides.top > 0 || sides.right > 0 || sides.bottom > 0 || sides.left > 0);

/**
 * A shape or device frame with crop, fades or a shadow: built at its full (uncropped) box, then
 * shown through a picture wrapper of the visible box.
 */
async function framedObject(layer: ElementOf<"shape"> | ElementOf<"deviceFrame">, urls: UrlLookup, options: BuildOptions): Promise<FabricObject> {
  const s = options.scale;
  const crop = layer.crop ?? NO_CROP;
  const visible = { width: layer.transform.width * s, height: layer.transform.height * s };
  const full = fullPictureBox({ x: 0, y: 0, ...visible, rotation: 0 }, crop);
  const whole = { ...layer, transform: { ...layer.transform, width: full.width / s, height: full.height / s } };
  const inner = whole.type === "shape" ? shapeObject(whole, s) : await deviceObject(whole, urls, options);
  inner.set({ left: 0, top: 0, angle: 0, opacity: 1, globalCompositeOperation: "source-over" });
  const wrapper = pictureWrapper(visible, 0, { fade: layer.fade, shadow: layer.shadow, scale: s }, (ctx) => {
    ctx.translate(-crop.left * full.width, -crop.top * full.height);
    inner.render(ctx);
  });
  wrapper.heldParts = [inner];
  const media = mediaOf(inner);
  if (media) {
    (wrapper as MediaHolder).media = {
      ...media,
      redraw: () => {
        media.redraw();
        wrapper.repaint();
      },
    };
  }
  return placed(wrapper, layer, s);
}

async function buildPlainObject(layer: Element, urls: UrlLookup, options: BuildOptions): Promise<FabricObject | null> {
  if ((layer.type === "shape" || layer.type === "deviceFrame") && (hasSides(layer.crop) || hasSides(layer.fade) || (layer.shadow && !layer.shadow.hidden))) {
    return framedObject(layer, urls, options);
  }
  switch (layer.type) {
    case "image":
      return imageObject(layer, urls, options);
    case "shape":
      return shapeObject(layer, options.scale);
    case "richText":
      return await textObject(layer, options.scale);
    case "deviceFrame":
      return deviceObject(layer, urls, options);
    case "effect":
      return effectObject(layer, options.scale);
    case "shader":
      return shaderObject(layer, options.scale, await shaderTextures(layer, urls));
    case "video":
      return videoObject(layer, urls, options);
    case "scene3d":
      return scene3dObject(layer, urls, options);
    case "particles":
      return particlesObject(layer, options.scale, await spritePicture(layer, urls));
    default:
      return null;
  }
}

export interface StillOptions {
  format?: "png" | "jpeg";
  quality?: number;
  size?: { width: number; height: number };
  allowMissing?: boolean;
  opaque?: boolean;
}

export const missingImageMessage = (artboard: Artboard) => `An image on "${artboard.name}" is missing. Replace it in Assets.`;

/** The artboard as a picture file, its layers in their placed pose. */
/** How many stills are under way at once: one for each encoder, and the next one drawn meanwhile. */
const STILLS_AT_ONCE = ENCODERS + 1;

/**
 * Renders several stills, in order, a few at a time: the browser encodes one file while the next
 * one's pictures load and its layers draw. The first failure is answered once every started still
 * has ended.
 */
export async function renderStills(artboards: readonly Artboard[], urls: UrlLookup, options: StillOptions = {}): Promise<Blob[]> {
  prepareStillEncoder();
  const blobs: Blob[] = new Array<Blob>(artboards.length);
  let next = 0;
  let failure: { error: unknown } | null = null;
  const worker = async () => {
    while (!failure && next < artboards.length) {
      const index = next++;
      try {
        blobs[index] = await renderStill(artboards[index]!, urls, options);
      } catch (error) {
        failure ??= { error };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(STILLS_AT_ONCE, artboards.length) }, worker));
  if (failure) throw (failure as { error: unknown }).error;
  return blobs;
}

export async function renderStill(artboard: Artboard, urls: UrlLookup, options: StillOptions = {}): Promise<Blob> {
  const element = document.createElement("canvas");
  const canvas = new StaticCanvas(element, { width: artboard.width, height: artboard.height, enableRetinaScaling: false, renderOnAddRemove: false });
  let built: (FabricObject | null)[] = [];
  try {
    const visible = artboard.elements.filter((e) => !e.hidden);
    built = await settleAll(
      visible.map((layer) =>
        buildLayerObject(layer, urls, { scale: 1, failOnMissing: !options.allowMissing, quietScreens: options.allowMissing ?? false, stage: artboard, drawnOnce: true }).catch((error) => {
          if (error instanceof MissingPicture) throw new Error(missingImageMessage(artboard));
          throw error;
        }),
      ),
    );
    for (const object of built) if (object) canvas.add(object);
    canvas.backgroundColor = canvasFill(artboard.background, artboard.width, artboard.height);
    const format = options.format ?? "png";
    const multiplier = Math.max(1, options.size ? Math.max(options.size.width / artboard.width, options.size.height / artboard.height) : 1);
    // One drawing pass: at its own size the artboard is drawn into the canvas it was built on;
    // larger, only into the enlarged copy.
    let blob: Blob | null;
    if (multiplier === 1) {
      // The canvas is new and the background covers it: nothing to clear first.
      canvas.clearContext = () => undefined;
      canvas.renderAll();
      blob = await encodeStill(element, format, options.quality ?? 1);
    } else {
      blob = await canvas.toBlob({ format, quality: options.quality ?? 1, multiplier });
    }
    if (!blob) throw new Error(`Could not render ${artboard.name}`);
    if (options.size && (options.size.width !== artboard.width || options.size.height !== artboard.height)) {
      const bitmap = await createImageBitmap(blob);
      blob = await exactDownscale(bitmap, options.size.width, options.size.height);
      bitmap.close();
    }
    if (options.opaque && format === "png") {
      const bitmap = await createImageBitmap(blob);
      blob = await flattenOntoWhite(bitmap);
      bitmap.close();
    }
    return blob;
  } finally {
    disposeMedia(built);
    void canvas.dispose();
  }
}

/** Where a layer stands at a time; the post effect and shadow strength when the caller computes them. */
export type FramePlacement = { x: number; y: number; rotation: number; opacity: number; scaleX: number; scaleY: number; skewX: number } & Partial<PostEffect> & {
  shadowOpacity?: number;
};

const isPostEffect = (p: FramePlacement): p is FramePlacement & PostEffect =>
  typeof p.blur === "number" && typeof p.brightness === "number" && typeof p.reveal === "number";

interface PlacedObject {
  layer: Element;
  object: FabricObject;
  offsetX: number;
  offsetY: number;
  scaleX: number;
  scaleY: number;
}

/** Draws an artboard at any time of its motion (design scenes of videos, motion previews). */
export class ArtboardFrameRenderer {
  private constructor(
    readonly artboard: Artboard,
    private readonly canvas: StaticCanvas,
    readonly element: HTMLCanvasElement,
    private readonly objects: PlacedObject[],
  ) {}

  static async create(
    artboard: Artboard,
    urls: UrlLookup,
    size: { width: number; height: number },
    options: { allowMissing?: boolean } = {},
  ): Promise<ArtboardFrameRenderer> {
    const element = document.createElement("canvas");
    const canvas = new StaticCanvas(element, { width: size.width, height: size.height, enableRetinaScaling: false, renderOnAddRemove: false });
    const zoom = Math.min(size.width / artboard.width, size.height / artboard.height);
    canvas.setZoom(zoom);
    const layers = artboard.elements.filter((e) => !e.hidden);
    let built: (FabricObject | null)[];
    try {
      built = await settleAll(
        layers.map((layer) =>
          buildLayerObject(layer, urls, { scale: 1, failOnMissing: !options.allowMissing, quietScreens: options.allowMissing ?? false, stage: artboard, drawnOnce: true }).catch((error) => {
            if (error instanceof MissingPicture) throw new Error(missingImageMessage(artboard));
            throw error;
          }),
        ),
      );
    } catch (error) {
      void canvas.dispose();
      throw error;
    }
    const objects: PlacedObject[] = [];
    built.forEach((object, i) => {
      if (!object) return;
      const layer = layers[i]!;
      canvas.add(object);
      objects.push({
        layer,
        object,
        offsetX: (object.left ?? 0) - layer.transform.x,
        offsetY: (object.top ?? 0) - layer.transform.y,
        scaleX: object.scaleX ?? 1,
        scaleY: object.scaleY ?? 1,
      });
    });
    canvas.backgroundColor = canvasFill(artboard.background, artboard.width, artboard.height);
    return new ArtboardFrameRenderer(artboard, canvas, element, objects);
  }

  /** Renders every layer at its placement at time t, recordings as they stand; answers the canvas. */
  render(t: number, placement: (layer: Element, artboard: Artboard, t: number) => FramePlacement): HTMLCanvasElement {
    this.place(t, placement);
    this.canvas.renderAll();
    return this.element;
  }

  /** Renders the frame at time t with every recording seeked exactly to it (exports). */
  async renderExactly(t: number, placement: (layer: Element, artboard: Artboard, t: number) => FramePlacement): Promise<HTMLCanvasElement> {
    this.place(t, placement);
    await Promise.all(this.objects.map(({ object }) => bringMediaTo(object, t)));
    this.canvas.renderAll();
    return this.element;
  }

  /** Renders the frame at time t during playback: recordings play along, jumping only when well off. */
  renderPlaying(t: number, placement: (layer: Element, artboard: Artboard, t: number) => FramePlacement): HTMLCanvasElement {
    this.place(t, placement);
    for (const { object } of this.objects) void bringMediaTo(object, t, true);
    this.canvas.renderAll();
    return this.element;
  }

  /** Stops every recording (a scene no longer shown). */
  pauseMedia(): void {
    for (const { object } of this.objects) mediaOf(object)?.recording.pause();
  }

  private place(t: number, placement: (layer: Element, artboard: Artboard, t: number) => FramePlacement): void {
    for (const { layer, object, offsetX, offsetY, scaleX, scaleY } of this.objects) {
      const p = placement(layer, this.artboard, t);
      object.set({
        left: p.x + offsetX * p.scaleX,
        top: p.y + offsetY * p.scaleY,
        angle: p.rotation,
        opacity: p.opacity,
        scaleX: scaleX * p.scaleX,
        scaleY: scaleY * p.scaleY,
        skewX: p.skewX,
      });
      setMediaTime(object, t, this.artboard.motion?.duration, (p as { uniforms?: Record<string, number> }).uniforms);
      if (isPostEffect(p)) setPostEffect(object, p);
      if (object instanceof RunTextbox && layer.animation?.text) {
        object.textMotion = { animation: layer.animation.text, t, easings: this.artboard.motion?.easings, artboard: this.artboard };
      }
      if (typeof p.shadowOpacity === "number" && "shadowStrength" in object) (object as FabricObject & ShadowStrength).shadowStrength = p.shadowOpacity;
    }
  }

  dispose(): void {
    disposeMedia(this.objects.map((o) => o.object));
    void this.canvas.dispose();
  }
}
