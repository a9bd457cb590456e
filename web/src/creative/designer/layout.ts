// Where surfaces sit on the designer's canvas and how a moved box chooses its surface.
import type { Artboard } from "../../shared/design/schema";
import { SHELF_SURFACE } from "./saving";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export const START_VIEWPORT: Viewport = { x: 40, y: 40, zoom: 0.8 };
export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 2.5;
export const LABEL_AREA = 36;
export const ROTATION_SNAP = 15;

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

/** Screen pixels per design pixel at zoom 1. */
export function baseScale(artboards: readonly Pick<Artboard, "width">[]): number {
  if (artboards.length === 0) return 0.235;
  return Math.max(0.235, 260 / Math.max(...artboards.map((a) => a.width)));
}

export interface Slot extends Rect {
  id: string;
}

/** Side-by-side slots in design units, in document order. */
export function slotLayout(artboards: readonly Pick<Artboard, "id" | "width" | "height">[], scale: number): Slot[] {
  let x = 56 / scale;
  return artboards.map((a) => {
    const slot = { id: a.id, x, y: 92 / scale, width: a.width, height: a.height };
    x += a.width + 28 / scale;
    return slot;
  });
}

/**
 * Zoom and offset that show every slot (with its label) inside a W × H area. When even the smallest
 * zoom cannot show them all, an axis that overflows follows the slot named `keep` (the active
 * artboard) instead of centring the bounds, without scrolling past the bounds' ends.
 */
export function fitViewport(slots: readonly Slot[], scale: number, width: number, height: number, extra: readonly Rect[] = [], keep?: string): Viewport {
  const labelled = (s: Rect) => ({ x: s.x, y: s.y - LABEL_AREA / scale, width: s.width, height: s.height + LABEL_AREA / scale });
  const rects = [...slots.map(labelled), ...extra];
  let [minX, minY, maxX, maxY] = [0, 0, 0, 0];
  if (rects.length > 0) {
    minX = Math.min(...rects.map((r) => r.x));
    minY = Math.min(...rects.map((r) => r.y));
    maxX = Math.max(...rects.map((r) => r.x + r.width));
    maxY = Math.max(...rects.map((r) => r.y + r.height));
  }
  const pad = 56 / scale;
  const bx = (minX - pad) * scale;
  const by = (minY - pad) * scale;
  const bw = Math.max(1e-6, (maxX - minX + 2 * pad) * scale);
  const bh = Math.max(1e-6, (maxY - minY + 2 * pad) * scale);
  const [roomX, roomY] = [Math.max(1, width - 64), Math.max(1, height - 64)];
  const zoom = clampZoom(Math.min(roomX / bw, roomY / bh));
  const active = slots.find((s) => s.id === keep);
  const kept = active && labelled(active);
  const offset = (area: number, start: number, size: number, keptStart?: number, keptSize?: number) => {
    if (keptStart === undefined || keptSize === undefined || size * zoom <= area) return (area - size * zoom) / 2 - start * zoom;
    const centred = area / 2 - (keptStart + keptSize / 2) * scale * zoom;
    return Math.min(-start * zoom, Math.max(area - (start + size) * zoom, centred));
  };
  return {
    zoom,
    x: offset(width, bx, bw, kept?.x, kept?.width),
    y: offset(height, by, bh, kept?.y, kept?.height),
  };
}

function overlap(a: Rect, b: Rect): number {
  const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

/**
 * The surface a moved box lands on: its own while 10 % of it stays there, else another holding at
 * least half of it, else the one under its centre, else the shelf.
 */
export function dropSurface(box: Rect, own: string, slots: readonly Slot[]): string {
  const area = Math.max(1e-9, box.width * box.height);
  const mine = slots.find((s) => s.id === own);
  if (mine && overlap(box, mine) / area >= 0.1) return own;
  let best: { id: string; share: number } | null = null;
  for (const slot of slots) {
    if (slot.id === own) continue;
    const share = overlap(box, slot) / area;
    if (!best || share > best.share) best = { id: slot.id, share };
  }
  if (best && best.share >= 0.5) return best.id;
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const under = slots.find((s) => cx >= s.x && cx <= s.x + s.width && cy >= s.y && cy <= s.y + s.height);
  return under?.id ?? SHELF_SURFACE;
}

/** The axis-aligned bounds of a box turned by `rotation` degrees about its top-left corner. */
export function rotatedBounds(box: Rect & { rotation: number }): Rect {
  const rad = (box.rotation * Math.PI) / 180;
  const [cos, sin] = [Math.cos(rad), Math.sin(rad)];
  const xs = [0, box.width * cos, box.width * cos - box.height * sin, -box.height * sin].map((d) => box.x + d);
  const ys = [0, box.width * sin, box.width * sin + box.height * cos, box.height * cos].map((d) => box.y + d);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

/** An angle snapped to whole steps of 15°, kept in 0..359. */
export function snapRotation(angle: number): number {
  const snapped = Math.round(angle / ROTATION_SNAP) * ROTATION_SNAP;
  return ((snapped % 360) + 360) % 360;
}
