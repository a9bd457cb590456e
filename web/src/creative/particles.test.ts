import { describe, expect, it } from "vitest";
import { effectCount, effectParticles } from "./effects";
import { PARTICLE_RECIPES } from "./particleRecipes";
import { drawnParticles, particleFrame, ParticleSimulator } from "./particles";
import { element } from "../shared/design/schema";

const snow = { effect: "snow" as const, density: 1, speed: 0.5, size: 0.5, seed: 3 };

describe("effect layers", () => {
  it.each([
    [1290, 2796, 280],
    [3840, 2160, 425],
    [100, 100, 63],
  ])("snow at density 1 in %i × %i draws %i flakes", (w, h, n) => {
    expect(effectParticles(snow, w, h, 1)).toHaveLength(n);
  });

  it("draws nothing at density 0 and never more than 600", () => {
    expect(effectParticles({ ...snow, density: 0 }, 1290, 2796, 0)).toEqual([]);
    expect(effectCount("rain", 1, 8000, 8000)).toBe(600);
  });

  it("keeps falling particles wrapped inside the box and repeats for a time", () => {
    for (const effect of ["snow", "rain", "confetti", "bubbles", "bokeh", "dust"] as const) {
      const at = effectParticles({ ...snow, effect }, 500, 800, 37.3);
      expect(at).toEqual(effectParticles({ ...snow, effect }, 500, 800, 37.3));
      for (const p of at) {
        expect(p.x).toBeGreaterThanOrEqual(0);
        expect(p.x).toBeLessThan(500);
        expect(p.y).toBeGreaterThanOrEqual(-p.size);
        expect(p.y).toBeLessThan(800 + p.size);
      }
    }
    expect(effectParticles({ ...snow, effect: "confetti" }, 500, 800, 0).every((p) => p.tint >= 1 && p.tint <= 5)).toBe(true);
  });
});

describe("particle simulation", () => {
  it("offers recipes that are valid particle layers", () => {
    for (const recipe of Object.values(PARTICLE_RECIPES)) {
      const layer = { id: "p", name: "P", type: "particles", transform: { x: 0, y: 0, width: 10, height: 10, rotation: 0, opacity: 1 }, locked: false, hidden: false, ...recipe.settings };
      expect(element.safeParse(layer).success).toBe(true);
    }
  });

  it("gives the same snowfall at 3.2 whether or not 5.0 was drawn first", () => {
    const fresh = new ParticleSimulator(PARTICLE_RECIPES.snowfall.settings, 0.5);
    const used = new ParticleSimulator(PARTICLE_RECIPES.snowfall.settings, 0.5);
    used.stateAt(5.0);
    expect(used.stateAt(3.2)).toEqual(fresh.stateAt(3.2));
    expect(fresh.stateAt(3.2).particles).toHaveLength(180);
  });

  it("looks the same at 0 and at the loop length when a population loops", () => {
    const sim = new ParticleSimulator({ ...PARTICLE_RECIPES.snowfall.settings, loop: true }, 0.5);
    const start = drawnParticles(sim, particleFrame(sim, 0, 4));
    const end = drawnParticles(sim, particleFrame(sim, 4, 4));
    expect(end).toEqual(start);
    expect(start.particles.length).toBeGreaterThan(0);
  });

  it("loops spawning layers by overlapping generations of the first period", () => {
    const sim = new ParticleSimulator({ ...PARTICLE_RECIPES.embers.settings, loop: true }, 1);
    const frame = particleFrame(sim, 0, 5);
    expect(frame.particles.length).toBeGreaterThan(0);
    expect(frame.particles.every(({ particle }) => particle.born >= 0 && particle.born < 5)).toBe(true);
    expect(drawnParticles(sim, particleFrame(sim, 5, 5))).toEqual(drawnParticles(sim, frame));
  });

  it("shows prewarmed embers at once, with trails and colours over life", () => {
    const sim = new ParticleSimulator(PARTICLE_RECIPES.embers.settings, 1);
    const drawn = drawnParticles(sim, particleFrame(sim, 0));
    expect(drawn.particles.length).toBeGreaterThan(10);
    expect(drawn.particles.every((p) => p.tail !== undefined)).toBe(true);
  });

  it("lands rain on the ground with ripples and brings drops back at the top", () => {
    const sim = new ParticleSimulator(PARTICLE_RECIPES.rain.settings, 1);
    const state = sim.stateAt(3);
    expect(state.particles).toHaveLength(112);
    expect(state.ripples.length).toBeGreaterThan(0);
    expect(state.ripples.every((r) => r.y >= 0.86 && r.y <= 0.99)).toBe(true);
    expect(state.particles.some((p) => p.y < 0.2)).toBe(true);
  });

  it("hides fireflies between flashes and fades them in", () => {
    const settings = { ...PARTICLE_RECIPES.fireflies.settings, population: 1 };
    const sim = new ParticleSimulator(settings, 1);
    const p = sim.initial.particles[0]!;
    const cycle = p.flashOn + p.flashOff;
    // Age at which the flash cycle stands at phi.
    const alphaAt = (phi: number) => {
      const particle = { ...p, age: phi - p.flashOffset + cycle * 10 };
      return drawnParticles(sim, { particles: [{ particle, weight: 1 }], ripples: [] }).particles[0]?.alpha ?? 0;
    };
    expect(alphaAt(p.flashOn + p.flashOff / 2)).toBe(0);
    expect(alphaAt(0.75)).toBeCloseTo(0.5);
    expect(alphaAt(1.5)).toBeCloseTo(1);
  });
});
