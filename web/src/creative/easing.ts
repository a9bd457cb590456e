// Easing curves: progress 0 … 1 in, eased value out (overshoot allowed).
import type { Easing } from "../shared/design/schema";

export type NamedEasings = Record<string, Easing> | undefined;

const EPSILON = 1e-6;

function cubic(a: number, b: number, s: number): number {
  const u = 1 - s;
  return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

function cubicSlope(a: number, b: number, s: number): number {
  const u = 1 - s;
  return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

export function cubicBezier(x1: number, y1: number, x2: number, y2: number, p: number): number {
  let s = p;
  for (let i = 0; i < 8; i++) {
    const error = cubic(x1, x2, s) - p;
    if (Math.abs(error) < EPSILON) return cubic(y1, y2, s);
    const slope = cubicSlope(x1, x2, s);
    if (Math.abs(slope) < EPSILON) break;
    s -= error / slope;
  }
  let lo = 0;
  let hi = 1;
  s = p;
  for (let i = 0; i < 40; i++) {
    const x = cubic(x1, x2, s);
    if (Math.abs(x - p) < EPSILON) break;
    if (x < p) lo = s;
    else hi = s;
    s = (lo + hi) / 2;
  }
  return cubic(y1, y2, s);
}

export function springStep(stiffness: number, damping: number, mass: number, tau: number): number {
  const omega = Math.sqrt(stiffness / mass);
  const zeta = damping / (2 * Math.sqrt(stiffness * mass));
  if (zeta < 1) {
    const wd = omega * Math.sqrt(1 - zeta * zeta);
    return 1 - Math.exp(-zeta * omega * tau) * (Math.cos(wd * tau) + ((zeta * omega) / wd) * Math.sin(wd * tau));
  }
  if (zeta === 1) return 1 - Math.exp(-omega * tau) * (1 + omega * tau);
  const root = omega * Math.sqrt(zeta * zeta - 1);
  const r1 = -zeta * omega + root;
  const r2 = -zeta * omega - root;
  return 1 - (r2 * Math.exp(r1 * tau) - r1 * Math.exp(r2 * tau)) / (r2 - r1);
}

function curve(points: readonly (readonly [number, number])[], smooth: boolean, p: number): number {
  const pts = [...points].sort((a, b) => a[0] - b[0]);
  const first = pts[0]!;
  const last = pts[pts.length - 1]!;
  if (p <= first[0]) return first[1];
  if (p >= last[0]) return last[1];
  const slopes = pts.slice(1).map((b, i) => {
    const a = pts[i]!;
    return b[0] === a[0] ? 0 : (b[1] - a[1]) / (b[0] - a[0]);
  });
  const tangent = (i: number) => {
    const left = slopes[i - 1];
    const right = slopes[i];
    if (left === undefined) return right ?? 0;
    if (right === undefined) return left;
    if (left === 0 || right === 0 || Math.sign(left) !== Math.sign(right)) return 0;
    return (2 * left * right) / (left + right);
  };
  const i = pts.findIndex((pt, k) => k > 0 && p <= pt[0]) - 1;
  const [t0, v0] = pts[i]!;
  const [t1, v1] = pts[i + 1]!;
  const width = t1 - t0;
  if (width === 0) return v1;
  const s = (p - t0) / width;
  if (!smooth) return v0 + (v1 - v0) * s;
  const m0 = tangent(i) * width;
  const m1 = tangent(i + 1) * width;
  const s2 = s * s;
  const s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * v1 + (s3 - s2) * m1;
}

function bounceOut(p: number): number {
  const n = 7.5625;
  const d = 2.75;
  if (p < 1 / d) return n * p * p;
  if (p < 2 / d) return n * (p - 1.5 / d) ** 2 + 0.75;
  if (p < 2.5 / d) return n * (p - 2.25 / d) ** 2 + 0.9375;
  return n * (p - 2.625 / d) ** 2 + 0.984375;
}

function named(name: string, p: number): number {
  switch (name) {
    case "linear":
      return p;
    case "ease-in":
      return p * p * p;
    case "ease-in-out":
      return p < 0.5 ? 4 * p * p * p : 1 - (-2 * p + 2) ** 3 / 2;
    case "back":
      return 1 + 2.70158 * (p - 1) ** 3 + 1.70158 * (p - 1) ** 2;
    case "bounce":
      return bounceOut(p);
    default:
      return 1 - (1 - p) ** 3;
  }
}

/** Eases progress `p` (clamped to 0 … 1); `duration` in seconds matters only to springs. */
export function ease(easing: Easing | undefined, p: number, duration = 1, easings?: NamedEasings): number {
  const progress = Math.min(1, Math.max(0, Number.isFinite(p) ? p : 0));
  let e: Easing = easing ?? "ease-out";
  for (let step = 0; step < 8 && typeof e === "string" && easings?.[e] !== undefined; step++) e = easings[e]!;
  if (typeof e === "string") return named(e, progress);
  if ("cubicBezier" in e) return cubicBezier(...e.cubicBezier, progress);
  if ("spring" in e) {
    if (progress >= 1) return 1;
    const { stiffness, damping, mass = 1 } = e.spring;
    return springStep(stiffness, damping, mass, progress * duration);
  }
  if ("steps" in e) return Math.min(1, Math.floor(progress * e.steps) / e.steps);
  return curve(e.curve, e.smooth ?? false, progress);
}
