// Snapping of a moved box to its surface and its neighbours, and the texts that leave Apple's
// safe area of header and search art.
import type { Element } from "../../shared/design/schema";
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
  /** The other artboard a winning candidate came from, which gets a guide of its own. */
  sourceX: Rect | null;
  sourceY: Rect | null;
}

/** A box that can be snapped to; `source` is the other artboard it was shifted from. */
export type SnapCandidate = Rect & { source?: Rect };

interface Line {
  at: number;
  source: Rect | null;
}

function nearest(edges: readonly number[], candidates: readonly Line[], threshold: number): { delta: number; line: Line } | null {
  let best: { delta: number; line: Line } | null = null;
  for (const edge of edges) {
    for (const line of candidates) {
      const delta = line.at - edge;
      if (Math.abs(delta) <= threshold && (!best || Math.abs(delta) < Math.abs(best.delta))) best = { delta, line };
    }
  }
  return best;
}

const lines = (at: readonly number[], source: Rect | null): Line[] => at.map((a) => ({ at: a, source }));

/** Moves `box` onto the nearest edge or centre of the surface or another box within the threshold. */
export function snapBox(box: Rect, surface: Rect, others: readonly SnapCandidate[], threshold: number): SnapResult {
  const xs = [
    ...lines([surface.x, surface.x + surface.width / 2, surface.x + surface.width], null),
    ...others.flatMap((o) => lines([o.x, o.x + o.width / 2, o.x + o.width], o.source ?? null)),
  ];
  const ys = [
    ...lines([surface.y, surface.y + surface.height / 2, surface.y + surface.height], null),
    ...others.flatMap((o) => lines([o.y, o.y + o.height / 2, o.y + o.height], o.source ?? null)),
  ];
  const x = nearest([box.x, box.x + box.width / 2, box.x + box.width], xs, threshold);
  const y = nearest([box.y, box.y + box.height / 2, box.y + box.height], ys, threshold);
  return {
    dx: x?.delta ?? 0,
    dy: y?.delta ?? 0,
    guideX: x?.line.at ?? null,
    guideY: y?.line.at ?? null,
    sourceX: x?.line.source ?? null,
    sourceY: y?.line.source ?? null,
  };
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
