// Ready particle layers offered by the designer's motion menu.
import type { ParticleSettings } from "./particles";

export interface ParticleRecipe {
  note: string;
  settings: ParticleSettings;
}

export const PARTICLE_RECIPES: Record<"snowfall" | "fallingLeaves" | "fireflies" | "embers" | "rain", ParticleRecipe> = {
  snowfall: {
    note: "A fixed crowd with depth, steering toward wind and fall speed.",
    settings: {
      emitter: { shape: "rect" },
      population: 180,
      speed: [0.04, 0.07],
      direction: 90,
      spread: 10,
      steering: 2,
      wind: { x: 0.01, y: 0, gust: 0.02, gustSpeed: 0.35, swirl: 0.01 },
      distance: { exponent: 1.3, speed: 0.6, size: 0.6, opacity: 0.5, blur: 0.6, focus: 0.7 },
      size: [0.003, 0.008],
      sprite: "soft",
      colors: ["#ffffff"],
      fadeEdges: 0.02,
      seed: 11,
    },
  },
  fallingLeaves: {
    note: "Leaves that drift, spin and turn over (tumble).",
    settings: {
      emitter: { shape: "rect", x: 0, y: -0.1, width: 1, height: 0.05 },
      rate: 1.5,
      prewarm: 8,
      lifetime: [10, 16],
      speed: [0.03, 0.05],
      direction: 100,
      spread: 30,
      steering: 1,
      wind: { x: 0.03, y: 0, gust: 0.03 },
      turbulence: { strength: 0.02, scale: 1, speed: 0.8 },
      size: [0.012, 0.022],
      spin: [-60, 60],
      tumble: 0.4,
      sprite: "maple",
      colors: ["#d97706", "#b45309", "#ea580c", "#facc15"],
      seed: 4,
    },
  },
  fireflies: {
    note: "Wander toward new spots and glow on and off.",
    settings: {
      emitter: { shape: "rect", x: 0.1, y: 0.3, width: 0.8, height: 0.6 },
      population: 40,
      speed: [0, 0],
      steering: 1.8,
      wander: { radius: 0.15, interval: [2, 7], speed: 0.04 },
      flash: { on: [5, 9], off: [2, 6], fade: 1.5 },
      size: [0.003, 0.006],
      sprite: "glow",
      colors: ["#ffd54a", "#ff9b32"],
      blend: "screen",
      seed: 9,
    },
  },
  embers: {
    note: "Sparks rising from the bottom, warm to cool over their life, with a trail.",
    settings: {
      emitter: { shape: "line", x: 0.03, y: 1, width: 0.94, height: 0 },
      rate: 6,
      prewarm: 6,
      lifetime: [3, 8],
      speed: [0.03, 0.08],
      direction: -90,
      spread: 40,
      drag: 0.5,
      gravity: { x: 0, y: -0.01 },
      turbulence: { strength: 0.02, scale: 1.5, speed: 1 },
      size: [0.002, 0.004],
      colorOverLife: ["#fff0b0", "#ff9d38", "#db4825"],
      opacityOverLife: [
        [0, 0],
        [0.1, 1],
        [1, 0],
      ],
      trail: 0.06,
      sprite: "glow",
      blend: "add",
      seed: 2,
    },
  },
  rain: {
    note: "Rain that lands on the ground, sometimes leaving a ripple.",
    settings: {
      emitter: { shape: "rect" },
      population: 112,
      speed: [0.9, 1.4],
      direction: 80,
      distance: { exponent: 1.8, speed: 0.6, size: 0.5, opacity: 0.5 },
      size: [0.01, 0.02],
      sprite: "line",
      colors: ["#cbd5e1"],
      ground: { y: [0.86, 0.99], ripple: { chance: 0.09, life: 0.8, size: 0.02 } },
      seed: 5,
    },
  },
};
