// Particle layers: a fixed-step simulation from the layer's start, with
// checkpoints so any moment is reached quickly and always the same way.
import type { ElementOf } from "../shared/design/schema";
import { mulberry32 } from "./random";

export type ParticleSettings = Omit<
  ElementOf<"particles">,
  "id" | "linkId" | "name" | "type" | "transform" | "locked" | "hidden" | "blendMode" | "localeTransform" | "animation" | "depth"
>;

type Range = readonly [number, number] | undefined;
const lerp = (range: Range, u: number, fallback: number) => (range ? range[0] + (range[1] - range[0]) * u : fallback);
const STEP = 1 / 60;
const MARGIN = 0.05;

export function smoothstep(edge0: number, edge1: number, x: number): number {
  const t = Math.min(1, Math.max(0, (x - edge0) / (edge1 - edge0)));
  return t * t * (3 - 2 * t);
}

export interface Particle {
  born: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  ex: number;
  ey: number;
  age: number;
  life: number;
  size: number;
  color: number;
  rotation: number;
  spin: number;
  depth: number;
  phase: number;
  homeX: number;
  homeY: number;
  targetX: number;
  targetY: number;
  nextWander: number;
  groundY: number;
  flashOn: number;
  flashOff: number;
  flashOffset: number;
  ripple: boolean;
  population: boolean;
}

export interface Ripple {
  born: number;
  x: number;
  y: number;
  age: number;
}

export interface SimState {
  step: number;
  spawned: number;
  carry: number;
  particles: Particle[];
  ripples: Ripple[];
}

const cloneState = (s: SimState): SimState => ({
  ...s,
  particles: s.particles.map((p) => ({ ...p })),
  ripples: s.ripples.map((r) => ({ ...r })),
});

export function simulationSpace(aspect: number): { width: number; height: number } {
  return { width: Math.max(1, aspect), height: Math.max(1, 1 / aspect) };
}

/** One-dimensional value noise repeating every 64 units. */
function valueNoise(seed: number): (x: number) => number {
  const random = mulberry32(seed);
  const values = Array.from({ length: 64 }, () => random() * 2 - 1);
  return (x) => {
    const i = Math.floor(x);
    const f = x - i;
    const a = values[((i % 64) + 64) % 64]!;
    const b = values[(((i + 1) % 64) + 64) % 64]!;
    return a + (b - a) * f * f * (3 - 2 * f);
  };
}

export class ParticleSimulator {
  readonly space: { width: number; height: number };
  private readonly gust: (x: number) => number;
  private readonly checkpoints: SimState[] = [];
  private recent: SimState[] = [];
  readonly initial: SimState;

  constructor(
    readonly settings: ParticleSettings,
    aspect: number,
  ) {
    this.space = simulationSpace(aspect);
    this.gust = valueNoise(settings.seed * 31 + 7);
    const step = -Math.round((settings.prewarm ?? 0) / STEP);
    const state: SimState = { step, spawned: 0, carry: 0, particles: [], ripples: [] };
    for (let i = 0; i < (settings.population ?? 0); i++) this.spawn(state, step * STEP, true);
    this.initial = state;
  }

  private spawn(state: SimState, time: number, population: boolean): void {
    const s = this.settings;
    const { width: W, height: H } = this.space;
    const random = mulberry32(s.seed * 7919 + state.spawned * 104729 + 13);
    state.spawned += 1;
    const e = s.emitter;
    const box = { x: (e.x ?? 0) * W, y: (e.y ?? 0) * H, w: (e.width ?? 1) * W, h: (e.height ?? 1) * H };
    let x: number;
    let y: number;
    if (population) {
      x = random() * W;
      y = random() * H;
    } else if (e.shape === "point") {
      x = box.x + box.w / 2;
      y = box.y + box.h / 2;
    } else if (e.shape === "line") {
      const u = random();
      x = box.x + box.w * u;
      y = box.y + box.h * u;
    } else if (e.shape === "ellipse") {
      const angle = 2 * Math.PI * random();
      const r = Math.sqrt(random());
      x = box.x + box.w / 2 + (Math.cos(angle) * r * box.w) / 2;
      y = box.y + box.h / 2 + (Math.sin(angle) * r * box.h) / 2;
    } else {
      x = box.x + random() * box.w;
      y = box.y + random() * box.h;
    }
    const depth = s.distance ? random() ** s.distance.exponent : 1;
    const speed = lerp(s.speed, random(), 0);
    const direction = (((s.direction ?? 90) + (random() - 0.5) * (s.spread ?? 0)) * Math.PI) / 180;
    const vx = Math.cos(direction) * speed;
    const vy = Math.sin(direction) * speed;
    const groundY = s.ground ? lerp(s.ground.y, random(), 1) * H : Infinity;
    const life = population ? Infinity : lerp(s.lifetime, random(), 3);
    const size = lerp(s.size, random(), 0.01);
    const color = Math.floor(random() * (s.colors?.length ?? 1));
    const rotation = 360 * random();
    const spin = lerp(s.spin, random(), 0);
    const phase = 2 * Math.PI * random();
    const flashOn = lerp(s.flash?.on, random(), 1);
    const flashOff = lerp(s.flash?.off, random(), 1);
    const flashOffset = 20 * random();
    const rippleDraw = random();
    state.particles.push({
      born: time,
      x,
      y,
      vx,
      vy,
      ex: vx,
      ey: vy,
      age: 0,
      life,
      size,
      color,
      rotation,
      spin,
      depth,
      phase,
      homeX: x,
      homeY: y,
      targetX: x,
      targetY: y,
      nextWander: time,
      groundY,
      flashOn,
      flashOff,
      flashOffset,
      ripple: s.ground?.ripple ? rippleDraw < s.ground.ripple.chance : false,
      population,
    });
  }

  private spawnLimited(state: SimState, time: number): void {
    if (state.particles.length < (this.settings.maxAlive ?? 1000)) this.spawn(state, time, false);
  }

  /** Advances the state by one fixed step. */
  advance(state: SimState): void {
    const s = this.settings;
    const { width: W, height: H } = this.space;
    const tau = state.step * STEP;
    state.carry += (s.rate ?? 0) * STEP;
    while (state.carry >= 1) {
      state.carry -= 1;
      this.spawnLimited(state, tau);
    }
    for (const burst of s.bursts ?? []) {
      if (burst.t >= tau && burst.t < tau + STEP) for (let i = 0; i < burst.count; i++) this.spawnLimited(state, tau);
    }
    const survivors: Particle[] = [];
    for (const p of state.particles) {
      const k = s.distance ? 1 - (s.distance.speed ?? 0.6) * (1 - p.depth) : 1;
      let fx = 0;
      let fy = 0;
      if (s.wind) {
        const w = s.wind;
        const g = (w.gust ?? 0) * this.gust(tau * (w.gustSpeed ?? 0.25) - p.x * (w.gustScale ?? 0.3) + 0.2 * p.y);
        const q = 7 * p.x + 5 * p.y - 0.65 * tau;
        fx += w.x + g + Math.sin(q) * (w.swirl ?? 0);
        fy += w.y + Math.cos(1.3 * q) * (w.swirl ?? 0) * 0.6;
      }
      if (s.turbulence) {
        const { strength, scale, speed } = s.turbulence;
        const e = 2 * Math.PI * scale;
        fx += Math.sin(p.y * e + tau * speed + p.phase) * strength;
        fy += Math.cos(p.x * e + 1.3 * tau * speed + p.phase) * strength;
      }
      if (s.wander) {
        const { radius, interval, speed } = s.wander;
        if (tau >= p.nextWander) {
          const random = mulberry32(s.seed + Math.floor(60 * tau) * 31 + Math.floor(p.phase * 1_000_000));
          const angle = 2 * Math.PI * random();
          const r = Math.sqrt(random()) * radius;
          p.targetX = p.homeX + Math.cos(angle) * r;
          p.targetY = p.homeY + Math.sin(angle) * r;
          p.nextWander = tau + lerp(interval, random(), 3);
        }
        const dx = p.targetX - p.x;
        const dy = p.targetY - p.y;
        const distance = Math.hypot(dx, dy);
        if (distance > 0) {
          const pull = speed * Math.min(1, Math.max(0.15, distance / (radius || 1)));
          fx += (dx / distance) * pull;
          fy += (dy / distance) * pull;
        }
      }
      if (s.steering) {
        const blend = 1 - Math.exp(-s.steering / 60);
        p.vx += ((p.ex + fx) * k - p.vx) * blend;
        p.vy += ((p.ey + fy) * k - p.vy) * blend;
        p.x += p.vx * STEP;
        p.y += p.vy * STEP;
      } else {
        p.vx += (s.gravity?.x ?? 0) * STEP;
        p.vy += (s.gravity?.y ?? 0) * STEP;
        const drag = Math.exp(-(s.drag ?? 0) / 60);
        p.vx *= drag;
        p.vy *= drag;
        p.x += (p.vx + fx) * k * STEP;
        p.y += (p.vy + fy) * k * STEP;
      }
      p.rotation += p.spin * STEP;
      p.age += STEP;
      if (p.y >= p.groundY) {
        if (p.ripple) state.ripples.push({ born: tau, x: p.x, y: p.groundY, age: 0 });
        if (!p.population) continue;
        p.y = -MARGIN;
        p.x = mulberry32(s.seed + state.step + Math.floor(p.phase * 1_000_000))() * W;
      }
      if (p.population) {
        if (p.x < -MARGIN) p.x += W + 2 * MARGIN;
        else if (p.x > W + MARGIN) p.x -= W + 2 * MARGIN;
        if (p.y < -MARGIN) p.y += H + 2 * MARGIN;
        else if (p.y > H + MARGIN) p.y -= H + 2 * MARGIN;
      } else if (p.age > p.life) {
        continue;
      }
      survivors.push(p);
    }
    state.particles = survivors;
    const rippleLife = s.ground?.ripple?.life ?? 0.8;
    state.ripples = state.ripples.filter((r) => {
      r.age += STEP;
      return r.age < rippleLife;
    });
    state.step += 1;
  }

  /** The state at time T, stepped from the nearest remembered earlier state. */
  stateAt(T: number): SimState {
    const target = Math.max(this.initial.step, Math.round(60 * T));
    let start = this.initial;
    for (const candidate of [...this.checkpoints, ...this.recent]) {
      if (candidate.step <= target && candidate.step > start.step) start = candidate;
    }
    const state = cloneState(start);
    while (state.step < target) {
      this.advance(state);
      if (state.step % 60 === 0 && state.step > 0 && !this.checkpoints.some((c) => c.step === state.step)) {
        if (this.checkpoints.length < 120) this.checkpoints.push(cloneState(state));
      }
    }
    this.recent = [...this.recent.filter((r) => r.step !== state.step), cloneState(state)].slice(-6);
    return state;
  }
}

const simulators = new Map<string, ParticleSimulator>();

/** Simulators by box aspect (4 decimals) and settings; at most 16, oldest dropped first. */
export function simulatorFor(settings: ParticleSettings, aspect: number): ParticleSimulator {
  const key = `${aspect.toFixed(4)}|${JSON.stringify(settings)}`;
  let sim = simulators.get(key);
  if (!sim) {
    sim = new ParticleSimulator(settings, aspect);
    simulators.set(key, sim);
    if (simulators.size > 16) simulators.delete(simulators.keys().next().value!);
  }
  return sim;
}

export interface WeightedParticle {
  particle: Particle;
  weight: number;
}

export interface ParticleFrame {
  particles: WeightedParticle[];
  ripples: { ripple: Ripple; weight: number }[];
}

const all = (state: SimState, weight = 1): ParticleFrame => ({
  particles: state.particles.map((particle) => ({ particle, weight })),
  ripples: state.ripples.map((ripple) => ({ ripple, weight })),
});

/** The particles at time T; with `loop`, the frame at T equals the frame at T + loopLength. */
export function particleFrame(sim: ParticleSimulator, T: number, loopLength?: number): ParticleFrame {
  const s = sim.settings;
  const L = loopLength ?? 0;
  if (!s.loop || !(L > 0)) return all(sim.stateAt(T));
  const r = ((T % L) + L) % L;
  if (s.population) {
    const earlier = sim.stateAt(r);
    const later = sim.stateAt(r + L);
    const h = Math.min(0.5, 0.1 * L);
    const particles: WeightedParticle[] = [];
    const count = Math.max(earlier.particles.length, later.particles.length);
    for (let j = 0; j < count; j++) {
      const c = h + mulberry32(s.seed * 31 + j)() * (L - 2 * h);
      const w = smoothstep(c - h, c + h, r);
      const a = earlier.particles[j];
      const b = later.particles[j];
      if (b) particles.push({ particle: b, weight: 1 - w });
      if (a) particles.push({ particle: a, weight: w });
    }
    return {
      particles,
      ripples: [
        ...later.ripples.map((ripple) => ({ ripple, weight: 1 - r / L })),
        ...earlier.ripples.map((ripple) => ({ ripple, weight: r / L })),
      ],
    };
  }
  const m = Math.min(4, Math.ceil((s.lifetime?.[1] ?? 3) / L) + 1);
  const frame: ParticleFrame = { particles: [], ripples: [] };
  const firstPeriod = (born: number) => born >= 0 && born < L;
  for (let k = 0; k < m; k++) {
    const state = sim.stateAt(r + k * L);
    frame.particles.push(...state.particles.filter((p) => firstPeriod(p.born)).map((particle) => ({ particle, weight: 1 })));
    frame.ripples.push(...state.ripples.filter((x) => firstPeriod(x.born)).map((ripple) => ({ ripple, weight: 1 })));
  }
  return frame;
}

export interface DrawnParticle {
  x: number;
  y: number;
  size: number;
  alpha: number;
  rotation: number;
  scaleX: number;
  stretch: number;
  heading: number;
  blur: number;
  color: string;
  tail?: { x: number; y: number };
}

export interface DrawnRipple {
  x: number;
  y: number;
  radius: number;
  alpha: number;
  color: string;
}

function overLife(points: readonly (readonly [number, number])[] | undefined, f: number): number {
  if (!points) return 1;
  const pts = [...points].sort((a, b) => a[0] - b[0]);
  if (f <= pts[0]![0]) return pts[0]![1];
  for (let i = 1; i < pts.length; i++) {
    const [t1, v1] = pts[i]!;
    const [t0, v0] = pts[i - 1]!;
    if (f <= t1) return t1 === t0 ? v1 : v0 + ((v1 - v0) * (f - t0)) / (t1 - t0);
  }
  return pts[pts.length - 1]![1];
}

function mixHex(a: string, b: string, f: number): string {
  const channel = (hex: string, i: number) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16);
  const parts = [0, 1, 2].map((i) => Math.round(channel(a, i) + (channel(b, i) - channel(a, i)) * f));
  return `#${parts.map((v) => v.toString(16).padStart(2, "0")).join("")}`;
}

/** Drawing values in simulation units; particles too faint to see are left out. */
export function drawnParticles(sim: ParticleSimulator, frame: ParticleFrame): { particles: DrawnParticle[]; ripples: DrawnRipple[] } {
  const s = sim.settings;
  const { width: W, height: H } = sim.space;
  const palette = s.colors ?? ["#ffffff"];
  const particles: DrawnParticle[] = [];
  for (const { particle: p, weight } of frame.particles) {
    const f = Number.isFinite(p.life) ? p.age / p.life : 0;
    let alpha = overLife(s.opacityOverLife, f) * (s.distance ? 1 - (s.distance.opacity ?? 0.5) * (1 - p.depth) : 1) * weight;
    if (s.flash) {
      const F = s.flash.fade || 0.001;
      const phi = (p.age + p.flashOffset) % (p.flashOn + p.flashOff);
      alpha *= phi < p.flashOn ? smoothstep(0, F, phi) * smoothstep(0, F, p.flashOn - phi) : 0;
    }
    if (s.fadeEdges) alpha *= smoothstep(0, s.fadeEdges, Math.min(p.x, p.y, W - p.x, H - p.y));
    if (alpha <= 0.003) continue;
    let color = palette[p.color] ?? palette[0]!;
    const over = s.colorOverLife;
    if (over) {
      const pos = f * (over.length - 1);
      const i = Math.min(over.length - 2, Math.floor(pos));
      color = mixHex(over[i]!, over[i + 1]!, pos - i);
    }
    const speed = Math.hypot(p.vx, p.vy);
    const drawn: DrawnParticle = {
      x: p.x,
      y: p.y,
      size: p.size * overLife(s.sizeOverLife, f) * (s.distance ? 1 - (s.distance.size ?? 0.5) * (1 - p.depth) : 1),
      alpha,
      rotation: p.rotation,
      scaleX: s.tumble ? 0.25 + 0.75 * Math.abs(Math.cos(2 * Math.PI * p.age * s.tumble + p.phase)) : 1,
      stretch: 1 + (s.stretch ?? 0) * speed,
      heading: Math.atan2(p.vy, p.vx),
      blur: s.distance?.blur !== undefined ? Math.min(1, s.distance.blur * Math.abs(p.depth - (s.distance.focus ?? 1)) * 2) : 0,
      color,
    };
    if (s.trail) drawn.tail = { x: p.x - p.vx * s.trail, y: p.y - p.vy * s.trail };
    particles.push(drawn);
  }
  const ripples: DrawnRipple[] = [];
  const ripple = s.ground?.ripple;
  if (ripple) {
    for (const { ripple: r, weight } of frame.ripples) {
      const g = r.age / ripple.life;
      ripples.push({ x: r.x, y: r.y, radius: ripple.size * (0.2 + g), alpha: Math.sin(Math.PI * g) * (1 - g) * 0.5 * weight, color: palette[0]! });
    }
  }
  return { particles, ripples };
}
