// Snapping of a moved box to its surface and its neighbours, and the texts that leave Apple's
// safe area of header and search art.
import type { Element } from "../schema";
import type { Rect } from "./layout";

export const SNAP_SCREEN_PX = 6;

/** The snap distance in design units: 6 screen pixels at the current scale. */
export const snapThreshold = (scale: number, zoom: number) => SNAP_SCREEN_PX / Math.max(scale * zoom, 0.05);

export interface SnapResult {
  dx: number;
  dy: number;
  /** Where guides are drawn: x of a vertical one, y of a horizontal one. */
  guideX: number | null;
  guideY: number | null;
}

function nearest(edges: readonly number[], candidates: readonly number[], threshold: number): { delta: number; at: number } | null {
  let best: { delta: number; at: number } | null = null;
  for (const edge of edges) {
    for (const c of candidates) {
      const delta = c - edge;
      if (Math.abs(delta) <= threshold && (!best || Math.abs(delta) < Math.abs(best.delta))) best = { delta, at: c };
    }
  }
  return best;
}

/** Moves `box` onto the nearest edge or centre of the surface or another box within the threshold. */
export function snapBox(box: Rect, surface: Rect, others: readonly Rect[], threshold: number): SnapResult {
  const xs = [surface.x, surface.x + surface.width / 2, surface.x + surface.width, ...others.flatMap((o) => [o.x, o.x + o.width / 2, o.x + o.width])];
  const ys = [surface.y, surface.y + surface.height / 2, surface.y + surface.height, ...others.flatMap((o) => [o.y, o.y + o.height / 2, o.y + o.height])];
  const x = nearest([box.x, box.x + box.width / 2, box.x + box.width], xs, threshold);
  const y = nearest([box.y, box.y + box.height / 2, box.y + box.height], ys, threshold);
  return { dx: x?.delta ?? 0, dy: y?.delta ?? 0, guideX: x?.at ?? null, guideY: y?.at ?? null };
}

/** Visible texts with a turned corner more than 1 design pixel outside the safe area. */
export function textsOutside(elements: readonly Element[], area: Rect): Element[] {
  return elements.filter((e) => {
    if (e.type !== "richText" || e.hidden) return false;
    const { x, y, width, height, rotation } = e.transform;
    const rad = (rotation * Math.PI) / 180;
    const [cos, sin] = [Math.cos(rad), Math.sin(rad)];
    const corners = [
      [0, 0],
      [width, 0],
      [width, height],
      [0, height],
    ].map(([dx, dy]) => [x + dx! * cos - dy! * sin, y + dx! * sin + dy! * cos] as const);
    return corners.some(([cx, cy]) => cx < area.x - 1 || cy < area.y - 1 || cx > area.x + area.width + 1 || cy > area.y + area.height + 1);
  });
}
