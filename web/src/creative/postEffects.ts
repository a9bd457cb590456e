// Animated post effects of a layer object: blur, brightness, colour tint and reveal. The
// object is drawn into an off-screen canvas in device pixels, changed there and drawn back.
import type { FabricObject } from "fabric";
import { blurredCopy } from "./blur";
import type { Placement } from "./motion";

export type RevealFrom = Placement["revealFrom"];

export interface PostEffect {
  /** In artboard pixels. */
  blur: number;
  brightness: number;
  color?: string | undefined;
  colorAmount: number;
  reveal: number;
  revealFrom: RevealFrom;
}

export const NEUTRAL_EFFECT: PostEffect = { blur: 0, brightness: 1, colorAmount: 0, reveal: 1, revealFrom: "left" };

export const MAX_EFFECT_SIDE = 8192;

export function isNeutral(e: PostEffect): boolean {
  return e.blur < 0.05 && Math.abs(e.brightness - 1) <= 0.001 && !(e.color && e.colorAmount > 0) && e.reveal >= 0.999;
}

type Point = { x: number; y: number };
export type RevealShape = { kind: "polygon"; points: Point[] } | { kind: "circle"; x: number; y: number; radius: number };

const along = (a: Point, b: Point, k: number): Point => ({ x: a.x + (b.x - a.x) * k, y: a.y + (b.y - a.y) * k });

/** The revealed part of a box given by its corners (top-left, top-right, bottom-right, bottom-left). */
export function revealShape(corners: readonly [Point, Point, Point, Point], r: number, from: RevealFrom): RevealShape {
  const [tl, tr, br, bl] = corners;
  switch (from) {
    case "right":
      return { kind: "polygon", points: [along(tr, tl, r), tr, br, along(br, bl, r)] };
    case "top":
      return { kind: "polygon", points: [tl, tr, along(tr, br, r), along(tl, bl, r)] };
    case "bottom":
      return { kind: "polygon", points: [along(bl, tl, r), along(br, tr, r), br, bl] };
    case "center": {
      const a = 0.5 - r / 2;
      const b = 0.5 + r / 2;
      return { kind: "polygon", points: [along(tl, tr, a), along(tl, tr, b), along(bl, br, b), along(bl, br, a)] };
    }
    case "circle":
      return {
        kind: "circle",
        x: (tl.x + tr.x + br.x + bl.x) / 4,
        y: (tl.y + tr.y + br.y + bl.y) / 4,
        radius: (r * Math.hypot(br.x - tl.x, br.y - tl.y)) / 2,
      };
    default:
      return { kind: "polygon", points: [tl, along(tl, tr, r), along(bl, br, r), bl] };
  }
}

function fillShape(ctx: CanvasRenderingContext2D, shape: RevealShape): void {
  ctx.beginPath();
  if (shape.kind === "circle") ctx.arc(shape.x, shape.y, Math.max(0, shape.radius), 0, 2 * Math.PI);
  else shape.points.forEach((p, i) => (i ? ctx.lineTo(p.x, p.y) : ctx.moveTo(p.x, p.y)));
  ctx.closePath();
  ctx.fill();
}

type WithEffect = FabricObject & { postEffect?: PostEffect; drawPlain?: FabricObject["render"] };

/** Gives the object a post effect (none for null); the first call hooks its drawing. */
export function setPostEffect(object: FabricObject, effect: PostEffect | null): void {
  const target = object as WithEffect;
  if (effect) target.postEffect = { ...effect };
  else delete target.postEffect;
  if (target.drawPlain) return;
  const plain = object.render.bind(object);
  target.drawPlain = plain;
  object.render = (ctx: CanvasRenderingContext2D) => {
    const e = target.postEffect;
    if (!e || isNeutral(e) || !drawWithEffect(target, ctx, e)) plain(ctx);
  };
}

export function postEffectOf(object: FabricObject): PostEffect | undefined {
  return (object as WithEffect).postEffect;
}

/** Draws the object through the effect; false when no off-screen canvas could be had. */
function drawWithEffect(object: WithEffect, ctx: CanvasRenderingContext2D, e: PostEffect): boolean {
  const m = ctx.getTransform();
  const density = Math.hypot(m.a, m.b);
  const c = object.calcACoords();
  const corners = [c.tl, c.tr, c.br, c.bl].map((p) => m.transformPoint(new DOMPoint(p.x, p.y)));
  const pad = Math.ceil(3 * e.blur * density) + 2;
  const x0 = Math.floor(Math.min(...corners.map((p) => p.x))) - pad;
  const y0 = Math.floor(Math.min(...corners.map((p) => p.y))) - pad;
  const width = Math.min(MAX_EFFECT_SIDE, Math.ceil(Math.max(...corners.map((p) => p.x))) + pad - x0);
  const height = Math.min(MAX_EFFECT_SIDE, Math.ceil(Math.max(...corners.map((p) => p.y))) + pad - y0);
  if (!(width > 0 && height > 0)) return true;
  const canvas = Object.assign(document.createElement("canvas"), { width, height });
  const off = canvas.getContext("2d");
  if (!off) return false;
  off.setTransform(new DOMMatrix().translate(-x0, -y0).multiply(m));
  object.drawPlain!(off);
  off.setTransform(1, 0, 0, 1, 0, 0);
  if (e.reveal < 0.999) {
    off.globalCompositeOperation = "destination-in";
    const local = corners.map((p) => ({ x: p.x - x0, y: p.y - y0 })) as [Point, Point, Point, Point];
    fillShape(off, revealShape(local, Math.max(0, e.reveal), e.revealFrom));
  }
  off.globalCompositeOperation = "source-atop";
  if (e.color && e.colorAmount > 0) {
    off.globalAlpha = Math.min(1, e.colorAmount);
    off.fillStyle = e.color;
    off.fillRect(0, 0, width, height);
  }
  if (Math.abs(e.brightness - 1) > 0.001) {
    off.globalAlpha = Math.min(1, Math.abs(e.brightness - 1));
    off.fillStyle = e.brightness < 1 ? "#000000" : "#ffffff";
    off.fillRect(0, 0, width, height);
  }
  const result = e.blur >= 0.05 ? (blurredCopy(canvas, e.blur * density) ?? canvas) : canvas;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = object.globalCompositeOperation as GlobalCompositeOperation;
  ctx.drawImage(result, x0, y0);
  ctx.restore();
  return true;
}
