// How each particle of a particle layer is drawn: soft discs from cached gradients, shaped
// sprites turned and squeezed, strokes along the heading, a picture, and trails.
import type { DrawnParticle } from "./particles";
import type { ElementOf } from "../shared/design/schema";

export type Sprite = ElementOf<"particles">["sprite"];

const SOFT: Partial<Record<Sprite, { hardness: number; radius: number }>> = {
  soft: { hardness: 0.45, radius: 1.6 },
  glow: { hardness: 0.15, radius: 4 },
  circle: { hardness: 0.92, radius: 1.05 },
};

const LEAF = "M0 -1 C0.55 -0.6 0.55 0.6 0 1 C-0.55 0.6 -0.55 -0.6 0 -1 Z";
const MAPLE =
  "M0 -1 L0.18 -0.55 L0.55 -0.7 L0.42 -0.25 L0.95 -0.2 L0.55 0.1 L0.7 0.45 L0.2 0.3 L0.08 0.75 L0 1 L-0.08 0.75 L-0.2 0.3 L-0.7 0.45 L-0.55 0.1 L-0.95 -0.2 L-0.42 -0.25 L-0.55 -0.7 L-0.18 -0.55 Z";
let outlines: { leaf: Path2D; maple: Path2D } | undefined;

const MAX_DISCS = 256;
const discs = new Map<string, HTMLCanvasElement>();

/** Where a soft disc's solid centre ends: hardness × (1 − blur), in twentieths. */
export const discSolidStop = (hardness: number, blur: number) => Math.round(hardness * (1 - blur) * 20) / 20;

/** A 64 × 64 disc in the colour, solid to the stop and transparent at the edge; at most 256 kept. */
function softDisc(color: string, stop: number): HTMLCanvasElement {
  const key = `${color}|${stop}`;
  let disc = discs.get(key);
  if (disc) return disc;
  disc = Object.assign(document.createElement("canvas"), { width: 64, height: 64 });
  const ctx = disc.getContext("2d");
  if (ctx) {
    const g = ctx.createRadialGradient(32, 32, 0, 32, 32, 32);
    g.addColorStop(0, color);
    g.addColorStop(Math.min(0.999, stop), color);
    g.addColorStop(1, "rgba(0,0,0,0)");
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 64, 64);
  }
  if (discs.size >= MAX_DISCS) discs.delete(discs.keys().next().value!);
  discs.set(key, disc);
  return disc;
}

/** A star of `points` points, pointing up, as the current path. */
export function starPath(ctx: CanvasRenderingContext2D, points: number, outer: number, inner: number): void {
  ctx.beginPath();
  for (let i = 0; i < 2 * points; i++) {
    const r = i % 2 === 0 ? outer : inner;
    const a = -Math.PI / 2 + (i * Math.PI) / points;
    if (i === 0) ctx.moveTo(Math.cos(a) * r, Math.sin(a) * r);
    else ctx.lineTo(Math.cos(a) * r, Math.sin(a) * r);
  }
  ctx.closePath();
}

function trail(ctx: CanvasRenderingContext2D, p: DrawnParticle, x: number, y: number, a: number, unit: number): void {
  if (!p.tail) return;
  const tx = p.tail.x * unit;
  const ty = p.tail.y * unit;
  const g = ctx.createLinearGradient(tx, ty, x, y);
  g.addColorStop(0, transparentOf(p.color));
  g.addColorStop(1, p.color);
  ctx.strokeStyle = g;
  ctx.lineWidth = a;
  ctx.lineCap = "round";
  ctx.beginPath();
  ctx.moveTo(tx, ty);
  ctx.lineTo(x, y);
  ctx.stroke();
}

/** The colour with alpha 0 (a gradient from it fades without darkening). */
function transparentOf(color: string): string {
  const m = /^#([0-9a-f]{6})$/i.exec(color);
  if (!m) return "rgba(0,0,0,0)";
  const n = parseInt(m[1]!, 16);
  return `rgba(${n >> 16},${(n >> 8) & 255},${n & 255},0)`;
}

/** Draws one particle in a box whose shorter side is `unit` pixels. */
export function drawParticle(ctx: CanvasRenderingContext2D, p: DrawnParticle, unit: number, sprite: Sprite, picture: CanvasImageSource | null): void {
  const a = Math.max(0.3, p.size * unit);
  const x = p.x * unit;
  const y = p.y * unit;
  ctx.save();
  ctx.globalAlpha = Math.min(1, p.alpha);
  trail(ctx, p, x, y, a, unit);
  ctx.translate(x, y);
  if (p.stretch > 1.01) {
    ctx.rotate(p.heading);
    ctx.scale(p.stretch, 1);
    ctx.rotate(-p.heading);
  }
  ctx.fillStyle = ctx.strokeStyle = p.color;
  ctx.lineCap = "round";
  const soft = SOFT[sprite];
  if (soft) {
    const r = a * soft.radius * (1 + 2 * p.blur);
    if (p.blur > 0) ctx.globalAlpha /= 1 + 2 * p.blur;
    ctx.drawImage(softDisc(p.color, discSolidStop(soft.hardness, p.blur)), -r, -r, 2 * r, 2 * r);
    ctx.restore();
    return;
  }
  if (sprite !== "line") {
    ctx.rotate((p.rotation * Math.PI) / 180);
    ctx.scale(p.scaleX, 1);
  }
  switch (sprite) {
    case "square":
      ctx.fillRect(-a, -0.6 * a, 2 * a, 1.2 * a);
      break;
    case "star":
      starPath(ctx, 5, a, 0.45 * a);
      ctx.fill();
      break;
    case "spark":
      starPath(ctx, 4, a, 0.2 * a);
      ctx.fill();
      break;
    case "line":
      ctx.lineWidth = Math.max(0.5, 0.12 * a);
      ctx.beginPath();
      ctx.moveTo(-Math.cos(p.heading) * a, -Math.sin(p.heading) * a);
      ctx.lineTo(Math.cos(p.heading) * a, Math.sin(p.heading) * a);
      ctx.stroke();
      break;
    case "flake":
      ctx.lineWidth = Math.max(0.5, 0.16 * a);
      ctx.beginPath();
      for (const deg of [0, 60, 120]) {
        const r = (deg * Math.PI) / 180;
        ctx.moveTo(-Math.cos(r) * a, -Math.sin(r) * a);
        ctx.lineTo(Math.cos(r) * a, Math.sin(r) * a);
      }
      ctx.stroke();
      break;
    case "leaf":
    case "maple": {
      outlines ??= { leaf: new Path2D(LEAF), maple: new Path2D(MAPLE) };
      ctx.scale(a, a);
      ctx.fill(outlines[sprite]);
      break;
    }
    case "image":
      if (picture) ctx.drawImage(picture, -a, -a, 2 * a, 2 * a);
      break;
    default:
      ctx.beginPath();
      ctx.arc(0, 0, a, 0, 2 * Math.PI);
      ctx.fill();
  }
  ctx.restore();
}
