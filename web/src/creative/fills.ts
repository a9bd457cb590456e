// Fills and gradients as the canvas and CSS need them, and crop geometry.
import type { Background, Fill } from "../shared/design/schema";

type Stop = { offset: number; color: string };

export const sortStops = (stops: readonly Stop[]) => [...stops].sort((a, b) => a.offset - b.offset);
export const clampOffset = (offset: number) => Math.round(Math.min(1, Math.max(0, offset)) * 10000) / 10000;

function channels(hex: string): number[] {
  const h = hex.replace("#", "");
  const full = h.length === 3 ? [...h].map((c) => c + c).join("") : h;
  return [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16) || 0);
}

/** The colour of a gradient at an offset: end colours outside, neighbours mixed per channel. */
export function colorAt(stops: readonly Stop[], offset: number): string {
  const sorted = sortStops(stops);
  const first = sorted[0]!;
  const last = sorted[sorted.length - 1]!;
  if (offset <= first.offset) return first.color;
  if (offset >= last.offset) return last.color;
  const i = sorted.findIndex((s) => s.offset >= offset);
  const a = sorted[i - 1]!;
  const b = sorted[i]!;
  const f = b.offset === a.offset ? 0 : (offset - a.offset) / (b.offset - a.offset);
  const ca = channels(a.color);
  const cb = channels(b.color);
  return `#${ca.map((c, k) => Math.round(c + (cb[k]! - c) * f).toString(16).padStart(2, "0")).join("")}`;
}

/** CSS background of a fill, for swatches and previews. */
export function cssBackground(fill: Background): string {
  switch (fill.kind) {
    case "ai-chroma":
      return "#00ff00";
    case "solid":
      return fill.color;
    case "radial-gradient":
    case "linear-gradient": {
      const stops = sortStops(fill.stops).map((s) => `${s.color} ${Math.round(s.offset * 100)}%`).join(", ");
      return fill.kind === "radial-gradient"
        ? `radial-gradient(circle at 50% 50%, ${stops})`
        : `linear-gradient(${fill.angle + 90}deg, ${stops})`;
    }
  }
}

export interface GradientLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** The pixel line of a linear gradient through the box centre at its angle. */
export function linearGradientLine(fill: Extract<Fill, { kind: "linear-gradient" }>, width: number, height: number, offset = { x: 0, y: 0 }): GradientLine {
  const rad = (fill.angle * Math.PI) / 180;
  const cos = Math.cos(rad);
  const sin = Math.sin(rad);
  const half = (Math.abs(width * cos) + Math.abs(height * sin)) / 2;
  const cx = offset.x + width / 2;
  const cy = offset.y + height / 2;
  return { x1: cx - cos * half, y1: cy - sin * half, x2: cx + cos * half, y2: cy + sin * half };
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
}
export interface Crop {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

const turn = (x: number, y: number, deg: number) => {
  const r = (deg * Math.PI) / 180;
  return { x: x * Math.cos(r) - y * Math.sin(r), y: x * Math.sin(r) + y * Math.cos(r) };
};

/** The whole picture's box behind a visible box with a crop. */
export function fullPictureBox(visible: Box, crop: Crop): Box {
  const width = visible.width / Math.max(1 - crop.left - crop.right, 0.02);
  const height = visible.height / Math.max(1 - crop.top - crop.bottom, 0.02);
  const back = turn(-crop.left * width, -crop.top * height, visible.rotation);
  return { x: visible.x + back.x, y: visible.y + back.y, width, height, rotation: visible.rotation };
}

const round4 = (n: number) => Math.round(n * 10000) / 10000;

/** The crop that shows `wanted` (kept inside the full box, at least 2% of each side visible). */
export function cropFor(full: Box, wanted: Box): { crop: Crop; visible: Box } {
  const local = turn(wanted.x - full.x, wanted.y - full.y, -full.rotation);
  const minW = 0.02 * full.width;
  const minH = 0.02 * full.height;
  const x = Math.min(Math.max(0, local.x), full.width - minW);
  const y = Math.min(Math.max(0, local.y), full.height - minH);
  const w = Math.min(Math.max(minW, wanted.width), full.width - x);
  const h = Math.min(Math.max(minH, wanted.height), full.height - y);
  const crop = {
    left: round4(x / full.width),
    top: round4(y / full.height),
    right: round4(1 - (x + w) / full.width),
    bottom: round4(1 - (y + h) / full.height),
  };
  const origin = turn(x, y, full.rotation);
  return { crop, visible: { x: full.x + origin.x, y: full.y + origin.y, width: w, height: h, rotation: full.rotation } };
}
