// Ambient effect layers: every particle on a closed formula of time.
import type { ElementOf } from "../shared/design/schema";
import { mulberry32 } from "./random";

export type EffectKind = ElementOf<"effect">["effect"];

export const EFFECT_BASE_COUNTS: Record<EffectKind, number> = {
  snow: 140,
  rain: 160,
  sparkles: 40,
  confetti: 90,
  bokeh: 18,
  stars: 90,
  dust: 120,
  bubbles: 30,
};

export const CONFETTI_COLORS = ["#f43f5e", "#f59e0b", "#22c55e", "#3b82f6", "#a855f7"];

export interface EffectParticle {
  x: number;
  y: number;
  size: number;
  alpha: number;
  rotation: number;
  /** Confetti palette entry + 1; 0 for the layer colour. */
  tint: number;
}

const wrap = (v: number, m: number) => ((v % m) + m) % m;
const REFERENCE_AREA = 1290 * 2796;

export function effectCount(kind: EffectKind, density: number, width: number, height: number): number {
  const area = Math.max(0.05, (width * height) / REFERENCE_AREA);
  return Math.min(600, Math.round(EFFECT_BASE_COUNTS[kind] * density * 2 * Math.sqrt(area)));
}

type EffectSettings = Pick<ElementOf<"effect">, "effect" | "density" | "speed" | "size" | "seed">;

/** Particles of an effect layer drawn at W × H pixels at time t. */
export function effectParticles(layer: EffectSettings, W: number, H: number, t: number): EffectParticle[] {
  const n = effectCount(layer.effect, layer.density, W, H);
  const s = Math.min(W, H);
  const c = 0.25 + 1.5 * layer.speed;
  const l = 0.4 + 1.6 * layer.size;
  const random = mulberry32(layer.seed * 7919 + 17);
  const out: EffectParticle[] = [];
  for (let i = 0; i < n; i++) {
    const x0 = random() * W;
    const y0 = random() * H;
    const o = 0.4 + 0.6 * random();
    const f = 2 * Math.PI * random();
    const p = (random() - 0.5) * 4;
    const m = Math.floor(5 * random());
    const fall = (y: number, e: number) => wrap(y, H + 2 * e) - e;
    let e: number;
    let particle: EffectParticle;
    switch (layer.effect) {
      case "snow":
        e = 0.006 * s * o * l;
        particle = { x: wrap(x0 + Math.sin(0.8 * t + f) * 0.02 * s * o, W), y: fall(y0 + 0.12 * t * s * c * o, e), size: e, alpha: 0.5 + 0.5 * o, rotation: 0, tint: 0 };
        break;
      case "rain":
        e = 0.02 * s * o * l;
        particle = { x: wrap(x0 + 0.08 * t * s * c, W), y: fall(y0 + 0.9 * t * s * c * o, e), size: e, alpha: 0.25 + 0.45 * o, rotation: 15, tint: 0 };
        break;
      case "confetti":
        e = 0.008 * s * l;
        particle = {
          x: wrap(x0 + Math.sin(1.5 * t + f) * 0.03 * s, W),
          y: fall(y0 + 0.18 * t * s * c * o, e),
          size: e,
          alpha: 1,
          rotation: (f * 180) / Math.PI + 120 * t * p,
          tint: m + 1,
        };
        break;
      case "bubbles":
        e = 0.012 * s * o * l;
        particle = { x: wrap(x0 + Math.sin(1.2 * t + f) * 0.015 * s, W), y: fall(y0 - 0.1 * t * s * c * o, e), size: e, alpha: 0.35 + 0.4 * o, rotation: 0, tint: 0 };
        break;
      case "bokeh":
        e = 0.05 * s * o * l;
        particle = {
          x: wrap(x0 + Math.sin(0.2 * c * t + f) * 0.05 * s, W),
          y: fall(y0 - 0.02 * t * s * c, e),
          size: e,
          alpha: (0.12 + 0.18 * o) * (0.75 + 0.25 * Math.sin(0.7 * t + f)),
          rotation: 0,
          tint: 0,
        };
        break;
      case "dust":
        e = 0.0025 * s * l;
        particle = {
          x: wrap(x0 + Math.sin(0.3 * c * t + f) * 0.04 * s, W),
          y: wrap(y0 + Math.cos(0.25 * c * t + f) * 0.03 * s, H),
          size: e,
          alpha: 0.2 + 0.5 * o * (0.5 + 0.5 * Math.sin(1.3 * t + f)),
          rotation: 0,
          tint: 0,
        };
        break;
      case "sparkles":
      case "stars": {
        const k = 0.5 + 0.5 * Math.sin(t * (1.5 + 3 * c) + f);
        const sparkle = layer.effect === "sparkles";
        particle = {
          x: x0,
          y: y0,
          size: sparkle ? 0.012 * s * o * l * (0.4 + 0.6 * k) : 0.004 * s * o * l,
          alpha: sparkle ? k : 0.3 + 0.7 * k,
          rotation: sparkle ? 30 * t * p : 0,
          tint: 0,
        };
        break;
      }
    }
    out.push(particle);
  }
  return out;
}
