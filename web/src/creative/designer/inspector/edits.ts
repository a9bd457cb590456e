// The inspector's edits that are more than setting one field: fill kinds and gradient stops,
// fades, and shadows.
import { DEVICE_FRAMES, type DeviceFrame } from "../../frames";
import type { ElementOf, Fill } from "../../../shared/design/schema";

export type FillKind = "solid" | "linear-gradient" | "radial-gradient";
type Stop = { offset: number; color: string };
type Gradient = Exclude<Fill, { kind: "solid" }>;

export const MAX_STOPS = 8;
export const MIN_STOPS = 2;

export function switchFillKind(fill: Fill, kind: FillKind): Fill {
  if (fill.kind === kind) return fill;
  if (kind === "solid") return { kind: "solid", color: fill.kind === "solid" ? fill.color : (fill.stops[0]?.color ?? "#3478f6") };
  const stops = fill.kind === "solid" ? [{ offset: 0, color: fill.color }, { offset: 1, color: "#7c5cff" }] : fill.stops;
  if (kind === "linear-gradient") return { kind, angle: fill.kind === "linear-gradient" ? fill.angle : 0, stops };
  const radial = fill.kind === "radial-gradient" ? fill : { centerX: 0.5, centerY: 0.5, radius: 0.7 };
  return { kind, centerX: radial.centerX, centerY: radial.centerY, radius: radial.radius, stops };
}

const round4 = (n: number) => Math.round(n * 10000) / 10000;

/** Stops sorted by offset, offsets clamped to 0..1 and kept to 4 decimals; `selected` follows its stop. */
export function normalizeStops(stops: readonly Stop[], selected: number): { stops: Stop[]; selected: number } {
  const tagged = stops.map((s, i) => ({ stop: { ...s, offset: round4(Math.min(1, Math.max(0, s.offset))) }, i }));
  tagged.sort((a, b) => a.stop.offset - b.stop.offset);
  return { stops: tagged.map((t) => t.stop), selected: Math.max(0, tagged.findIndex((t) => t.i === selected)) };
}

/** Adds a stop; null when the gradient already has the most it may. */
export function addStop(gradient: Gradient, offset: number, color: string): { fill: Gradient; selected: number } | null {
  if (gradient.stops.length >= MAX_STOPS) return null;
  const { stops, selected } = normalizeStops([...gradient.stops, { offset, color }], gradient.stops.length);
  return { fill: { ...gradient, stops }, selected };
}

/** The middle of the widest gap of [0, offsets…, 1] (the first widest). */
export function widestGapMiddle(stops: readonly Stop[]): number {
  const points = [0, ...stops.map((s) => s.offset).sort((a, b) => a - b), 1];
  let best = { width: -1, middle: 0.5 };
  for (let i = 1; i < points.length; i++) {
    const width = points[i]! - points[i - 1]!;
    if (width > best.width + 1e-9) best = { width, middle: (points[i]! + points[i - 1]!) / 2 };
  }
  return best.middle;
}

/** Removes a stop and selects the previous one; null when only the least number is left. */
export function removeStop(gradient: Gradient, index: number): { fill: Gradient; selected: number } | null {
  if (gradient.stops.length <= MIN_STOPS) return null;
  return { fill: { ...gradient, stops: gradient.stops.filter((_, i) => i !== index) }, selected: Math.max(0, index - 1) };
}

/** Moves or recolours one stop, keeping the list in order. */
export function changeStop(gradient: Gradient, index: number, change: Partial<Stop>): { fill: Gradient; selected: number } {
  const { stops, selected } = normalizeStops(gradient.stops.map((s, i) => (i === index ? { ...s, ...change } : s)), index);
  return { fill: { ...gradient, stops }, selected };
}

/** The colour a gradient has at an offset, blended between its neighbouring stops. */
export function colourAt(stops: readonly Stop[], offset: number): string {
  const sorted = [...stops].sort((a, b) => a.offset - b.offset);
  const after = sorted.findIndex((s) => s.offset >= offset);
  if (after <= 0) return (sorted[after < 0 ? sorted.length - 1 : 0] ?? { color: "#000000" }).color;
  const a = sorted[after - 1]!;
  const b = sorted[after]!;
  const t = b.offset === a.offset ? 0 : (offset - a.offset) / (b.offset - a.offset);
  const channel = (hex: string, k: number) => parseInt(hex.slice(1 + 2 * k, 3 + 2 * k), 16) || 0;
  const mixed = [0, 1, 2].map((k) => Math.round(channel(a.color, k) + (channel(b.color, k) - channel(a.color, k)) * t));
  return `#${mixed.map((c) => c.toString(16).padStart(2, "0")).join("")}`;
}

// Fades --------------------------------------------------------------------------

export type Side = "top" | "right" | "bottom" | "left";
export type Sides = Record<Side, number>;
export const SIDES: readonly Side[] = ["top", "right", "bottom", "left"];

const NO_FADE: Sides = { top: 0, right: 0, bottom: 0, left: 0 };
const cleaned = (fade: Sides): Sides | undefined => (SIDES.every((s) => fade[s] === 0) ? undefined : fade);

/** Turning a side on gives it the current fade length (0.3 when nothing fades); off sets it to 0. */
export function toggleFadeSide(fade: Sides | undefined, side: Side): Sides | undefined {
  const now = fade ?? NO_FADE;
  if (now[side] > 0) return cleaned({ ...now, [side]: 0 });
  const length = Math.max(...SIDES.map((s) => now[s]));
  return { ...now, [side]: length > 0 ? length : 0.3 };
}

/** The fade length field: every side that fades, or the bottom when none does. */
export function setFadeLength(fade: Sides | undefined, length: number): Sides | undefined {
  const value = Math.min(1, Math.max(0, length));
  const now = fade ?? NO_FADE;
  const on = SIDES.filter((s) => now[s] > 0);
  const next = { ...now };
  for (const s of on.length > 0 ? on : (["bottom"] as const)) next[s] = value;
  return cleaned(next);
}

// Frames -------------------------------------------------------------------------

const bareName = (name: string) => name.replace(/ portrait$/, "");
const CATALOGUE_NAMES = new Set(DEVICE_FRAMES.map((f) => bareName(f.name)));

/** A mockup in another frame: its screen and height follow the frame; a layer still named after a catalogue frame takes the new frame's name. */
export function withFrame(element: ElementOf<"deviceFrame">, frame: DeviceFrame): ElementOf<"deviceFrame"> {
  const { width } = element.transform;
  return {
    ...element,
    ...(CATALOGUE_NAMES.has(bareName(element.name)) ? { name: bareName(frame.name) } : {}),
    frameAssetId: frame.id,
    screenMask: { ...frame.screen },
    transform: { ...element.transform, height: Math.round((width * frame.intrinsicSize.height) / frame.intrinsicSize.width) },
  };
}
