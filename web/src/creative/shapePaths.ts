// Outlines of the drawn shapes, in pixels of a w × h box.

/** 32-bit FNV-1a of a text. */
export function fnv1a(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

type Point = [number, number];

/** Points of a blob: on the ellipse at radius factors seeded by the layer id. */
export function blobPoints(id: string, n: number, w: number, h: number): Point[] {
  const hash = fnv1a(id);
  return Array.from({ length: n }, (_, i) => {
    const v = Math.sin(hash * 0.0001 + i * 12.9898) * 43758.5453;
    const r = 0.68 + 0.24 * (v - Math.floor(v));
    const a = (i / n) * 2 * Math.PI;
    return [w / 2 + (Math.cos(a) * r * w) / 2, h / 2 + (Math.sin(a) * r * h) / 2];
  });
}

/** A smooth closed curve through the points (control points a sixth of the neighbours' difference). */
export function smoothClosedPath(points: readonly Point[]): Path2D {
  const path = new Path2D();
  const n = points.length;
  const at = (i: number) => points[((i % n) + n) % n]!;
  path.moveTo(...at(0));
  for (let i = 0; i < n; i++) {
    const [p0, p1, p2, p3] = [at(i - 1), at(i), at(i + 1), at(i + 2)];
    path.bezierCurveTo(p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6, p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6, p2[0], p2[1]);
  }
  path.closePath();
  return path;
}

export function burstPoints(n: number, w: number, h: number): Point[] {
  return Array.from({ length: 2 * n }, (_, i) => {
    const r = i % 2 === 0 ? 1 : 0.62;
    const a = -Math.PI / 2 + (i / (2 * n)) * 2 * Math.PI;
    return [w / 2 + (Math.cos(a) * r * w) / 2, h / 2 + (Math.sin(a) * r * h) / 2];
  });
}

export interface ArrowGeometry {
  start: Point;
  control: Point;
  shaftEnd: Point;
  tip: Point;
  head: [Point, Point, Point, Point];
}

export function arrowGeometry(w: number, h: number, stroke: number, bend: number): ArrowGeometry {
  const inset = stroke / 2 + 1;
  const a = Math.min(Math.max(3.4 * stroke, 10), 0.35 * w);
  const half = 0.62 * a;
  const base = Math.max(inset, h - Math.max(inset, 0.62 * a));
  const u = base - (base - inset) * Math.min(1, Math.max(0, bend));
  const control: Point = [w / 2, 2 * u - base];
  const tip: Point = [w - inset, base];
  const dx = tip[0] - control[0];
  const dy = tip[1] - control[1];
  const length = Math.hypot(dx, dy) || 1;
  const dir: Point = [dx / length, dy / length];
  const normal: Point = [-dir[1], dir[0]];
  const shaftEnd: Point = [tip[0] - dir[0] * 0.72 * a, tip[1] - dir[1] * 0.72 * a];
  const headBase: Point = [tip[0] - dir[0] * a, tip[1] - dir[1] * a];
  return {
    start: [inset, base],
    control,
    shaftEnd,
    tip,
    head: [tip, [headBase[0] + normal[0] * half, headBase[1] + normal[1] * half], shaftEnd, [headBase[0] - normal[0] * half, headBase[1] - normal[1] * half]],
  };
}

/** Grid line positions every `gap` from the centre outward, inside 0 … length. */
export function gridLines(length: number, gap: number): number[] {
  const step = Math.max(2, gap);
  const centre = length / 2;
  const lines = [centre];
  for (let d = step; centre - d >= 0 || centre + d <= length; d += step) {
    if (centre - d >= 0) lines.unshift(centre - d);
    if (centre + d <= length) lines.push(centre + d);
  }
  return lines;
}
