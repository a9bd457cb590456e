// The studio's fixed choices: looks, effects with their defaults and sliders, shader
// backgrounds, environment and tone-mapping labels, chroma-key colours and switch defaults.
import {
  floorDefaults,
  FOG_DEFAULTS,
  newId,
  newLight,
  type EffectType,
  type LightType,
  type SceneBackground,
  type SceneDocument,
  type SceneEffect,
  type SceneLight,
  type SceneStage,
  type Vec3,
} from "./sceneDocument";

export interface Slider {
  key: string;
  label: string;
  min: number;
  max: number;
  step: number;
}

export interface EffectDefinition {
  type: EffectType;
  label: string;
  defaults: Record<string, number>;
  sliders: Slider[];
}

const s = (key: string, label: string, min: number, max: number, step: number): Slider => ({ key, label, min, max, step });

/** In the add-effect menu's order. */
export const EFFECT_DEFINITIONS: readonly EffectDefinition[] = [
  {
    type: "bloom",
    label: "Bloom",
    defaults: { intensity: 0.25, threshold: 0.8, smoothing: 0.1, radius: 0.85 },
    sliders: [s("intensity", "Intensity", 0, 5, 0.01), s("threshold", "Threshold", 0, 1, 0.01), s("smoothing", "Smoothing", 0, 1, 0.01), s("radius", "Radius", 0, 1, 0.01)],
  },
  {
    type: "depth-of-field",
    label: "Depth of field",
    defaults: { focusDistance: 0.02, focalLength: 0.04, bokehScale: 2 },
    sliders: [s("focusDistance", "Focus distance", 0, 1, 0.001), s("focalLength", "Focal length", 0.001, 1, 0.001), s("bokehScale", "Bokeh scale", 0, 20, 0.1)],
  },
  { type: "vignette", label: "Vignette", defaults: { offset: 0.25, darkness: 0.55 }, sliders: [s("offset", "Offset", 0, 1, 0.01), s("darkness", "Darkness", 0, 1, 0.01)] },
  { type: "chromatic-aberration", label: "Chromatic aberration", defaults: { offset: 0.0025 }, sliders: [s("offset", "Offset", 0, 0.1, 0.0005)] },
  { type: "grain", label: "Grain", defaults: { opacity: 0.12 }, sliders: [s("opacity", "Opacity", 0, 1, 0.01)] },
  {
    type: "tilt-shift",
    label: "Tilt shift",
    defaults: { blur: 0.15, taper: 0.5, start: 0.5 },
    sliders: [s("blur", "Blur", 0, 1, 0.01), s("taper", "Taper", 0, 1, 0.01), s("start", "Start", 0, 1, 0.01)],
  },
  {
    type: "color-grade",
    label: "Color grade",
    defaults: { brightness: 0, contrast: 0.05, saturation: 0.05 },
    sliders: [s("brightness", "Brightness", -1, 1, 0.01), s("contrast", "Contrast", -1, 1, 0.01), s("saturation", "Saturation", -1, 1, 0.01)],
  },
  { type: "pixelation", label: "Pixelation", defaults: { granularity: 5 }, sliders: [s("granularity", "Granularity", 1, 100, 1)] },
  { type: "sepia", label: "Sepia film", defaults: { intensity: 0.6 }, sliders: [s("intensity", "Intensity", 0, 1, 0.01)] },
  { type: "scanline", label: "Scanlines", defaults: { density: 1.25, opacity: 0.25 }, sliders: [s("density", "Density", 0, 4, 0.01), s("opacity", "Opacity", 0, 1, 0.01)] },
  { type: "dot-screen", label: "Dot screen", defaults: { angle: 1.57, scale: 1.2 }, sliders: [s("angle", "Angle", 0, 3.2, 0.01), s("scale", "Scale", 0.1, 10, 0.1)] },
  { type: "glitch", label: "Glitch", defaults: { strength: 0.3, columns: 0.05 }, sliders: [s("strength", "Strength", 0, 1, 0.01), s("columns", "Columns", 0, 0.5, 0.005)] },
];

export function effectDefinition(type: EffectType): EffectDefinition {
  return EFFECT_DEFINITIONS.find((d) => d.type === type)!;
}

/** A new enabled effect of a type with its defaults, optionally changed. */
export function newEffect(type: EffectType, values: Record<string, number> = {}): SceneEffect {
  return { id: newId("effect"), enabled: true, type, ...effectDefinition(type).defaults, ...values } as SceneEffect;
}

export interface ShaderBackgroundDefinition {
  id: string;
  label: string;
  scale: number;
  phase: number;
  colorA: string;
  colorB: string;
}

export const SHADER_BACKGROUNDS: readonly ShaderBackgroundDefinition[] = [
  { id: "aurora", label: "Aurora", scale: 1.4, phase: 0.2, colorA: "#172554", colorB: "#7c3aed" },
  { id: "soft-noise", label: "Soft Noise", scale: 2.2, phase: 0.5, colorA: "#111827", colorB: "#475569" },
  { id: "radial-waves", label: "Radial Waves", scale: 5, phase: 0.2, colorA: "#020617", colorB: "#2563eb" },
  { id: "grid", label: "Grid", scale: 12, phase: 0, colorA: "#020617", colorB: "#1d4ed8" },
  { id: "silk", label: "Iridescent Silk", scale: 4.5, phase: 0.2, colorA: "#111827", colorB: "#ec4899" },
  { id: "metaballs", label: "Soft Metaballs", scale: 3.2, phase: 0.35, colorA: "#172554", colorB: "#22d3ee" },
  { id: "sunset-rings", label: "Sunset Rings", scale: 6.5, phase: 0.1, colorA: "#431407", colorB: "#fb7185" },
  { id: "blueprint", label: "Blueprint", scale: 18, phase: 0, colorA: "#020617", colorB: "#38bdf8" },
  { id: "godray", label: "Volumetric Rays", scale: 3, phase: 0.1, colorA: "#0b1026", colorB: "#9db8ff" },
];

/** A shader background of a preset with its defaults. */
export function shaderBackground(presetId: string, overrides: Record<string, string | number> = {}): SceneBackground {
  const d = SHADER_BACKGROUNDS.find((b) => b.id === presetId) ?? SHADER_BACKGROUNDS[0]!;
  return {
    type: "shader",
    presetId: d.id as Extract<SceneBackground, { type: "shader" }>["presetId"],
    uniforms: { scale: d.scale, phase: d.phase, colorA: d.colorA, colorB: d.colorB, ...overrides },
  };
}

export const ENVIRONMENT_LABELS: readonly [SceneDocument["environment"], string][] = [
  ["studio", "Studio"],
  ["city", "City"],
  ["sunset", "Sunset"],
  ["warm-key", "Warm key"],
  ["cool-rim", "Cool rim"],
  ["night-neon", "Night neon"],
  ["softbox", "Softbox (flat)"],
  ["dramatic", "Dramatic (single key)"],
  ["none", "None"],
];

export const TONE_MAPPING_LABELS: readonly [SceneDocument["render"]["toneMapping"], string][] = [
  ["neutral", "Khronos Neutral (keeps colours)"],
  ["agx", "AgX (film-like)"],
  ["aces-filmic", "ACES Filmic (punchy)"],
  ["cineon", "Cineon"],
  ["reinhard", "Reinhard"],
  ["none", "None (clips highlights)"],
];

export const CHROMA_KEYS: readonly [string, string][] = [
  ["#00ff00", "Green (#00ff00)"],
  ["#0000ff", "Blue (#0000ff)"],
];

/** The background a type switch gives. */
export function backgroundDefaults(type: SceneBackground["type"]): SceneBackground {
  switch (type) {
    case "solid":
      return { type, color: "#111827" };
    case "gradient":
      return { type, angle: 145, stops: [{ offset: 0, color: "#0f172a" }, { offset: 1, color: "#2563eb" }] };
    case "transparent":
      return { type };
    case "ai-chroma":
      return { type, color: CHROMA_KEYS[0]![0] };
    case "shader":
      return shaderBackground("aurora");
  }
}

/** The floor after a type switch: visible, and reflective settings when it becomes reflective. */
export function switchStageType(stage: SceneStage, type: SceneStage["type"]): SceneStage {
  const next = { ...stage, type, visible: true };
  if (type === "reflective" && stage.type !== "reflective") {
    Object.assign(next, { reflection: 0.6, reflectionBlur: 0.1, reflectionStrength: 1.5, roughness: 0.3, opacity: 1 });
  }
  return next;
}

// ---- Looks

function lookFloor(positionY: number, over: Partial<SceneStage>): SceneStage {
  return { ...floorDefaults(positionY), ...over };
}

const gradient = (from: string, to: string, angle = 180): SceneBackground => ({
  type: "gradient",
  angle,
  stops: [{ offset: 0, color: from }, { offset: 1, color: to }],
});

const light = (type: LightType, name: string, values: Partial<SceneLight>): SceneLight => ({ ...newLight(type, name), ...values });
const ambient = (intensity: number, color = "#ffffff") => light("ambient", "Ambient light", { intensity, color });
const keyLight = (intensity: number, color = "#ffffff") => light("directional", "Key light", { position: [4, 7, 5], intensity, color });
const accent = (name: string, position: Vec3, intensity: number, color: string) =>
  light("directional", name, { position, intensity, color, castShadow: false });

export interface LookDefinition {
  id: string;
  label: string;
  description: string;
  swatch: [string, string];
  build(floorY: number): Pick<SceneDocument, "background" | "environment" | "stage" | "lights" | "effects">;
}

export const LOOKS: readonly LookDefinition[] = [
  {
    id: "studio-dark",
    label: "Studio dark",
    description: "Charcoal backdrop with soft light.",
    swatch: ["#3a3e48", "#16181d"],
    build: (y) => ({
      background: { type: "solid", color: "#1c1e24" },
      environment: "studio",
      stage: lookFloor(y, { type: "studio", color: "#1c1e24", roughness: 0.85 }),
      lights: [ambient(0.25), keyLight(2), accent("Rim light", [-5, 3, -5], 1.6, "#dfe6ff")],
      effects: [newEffect("vignette", { offset: 0.3, darkness: 0.4 })],
    }),
  },
  {
    id: "studio-light",
    label: "Studio light",
    description: "Bright paper backdrop with soft shadows.",
    swatch: ["#ffffff", "#d9dde4"],
    build: (y) => ({
      background: { type: "solid", color: "#e9ebef" },
      environment: "softbox",
      stage: lookFloor(y, { type: "studio", color: "#dfe2e7", roughness: 0.95, shadowOpacity: 0.35, shadowBlur: 2.8 }),
      lights: [ambient(1.1), keyLight(1.4), accent("Fill light", [-2, 3, 8], 1.2, "#ffffff")],
      effects: [],
    }),
  },
  {
    id: "mirror",
    label: "Mirror",
    description: "Black glossy floor with a soft reflection.",
    swatch: ["#2a2d36", "#050608"],
    build: (y) => ({
      background: gradient("#1b1e26", "#050608"),
      environment: "studio",
      stage: lookFloor(y, { type: "reflective", color: "#0b0c10", reflection: 0.6, reflectionBlur: 0.12, reflectionStrength: 1.2, roughness: 0.4, shadowOpacity: 0.6 }),
      lights: [ambient(0.2), keyLight(2), accent("Rim light", [-4, 3, -5], 1.8, "#cfe0ff")],
      effects: [newEffect("vignette", { offset: 0.25, darkness: 0.5 })],
    }),
  },
  {
    id: "midnight",
    label: "Midnight",
    description: "Deep violet gradient.",
    swatch: ["#4c3fb4", "#0b1026"],
    build: (y) => ({
      background: gradient("#43379e", "#0b1026", 170),
      environment: "studio",
      stage: lookFloor(y, { shadowOpacity: 0.55 }),
      lights: [ambient(0.35), keyLight(2), accent("Rim light", [-5, 3, -4], 1.6, "#b8a6ff")],
      effects: [newEffect("bloom", { intensity: 0.15, threshold: 1 })],
    }),
  },
  {
    id: "sunset",
    label: "Sunset",
    description: "Warm peach to pink.",
    swatch: ["#ffc59e", "#e0567a"],
    build: (y) => ({
      background: gradient("#ffc59e", "#dd5277"),
      environment: "sunset",
      stage: lookFloor(y, { shadowOpacity: 0.35 }),
      lights: [ambient(0.5, "#fff1e6"), keyLight(2, "#ffd9b8"), accent("Rim light", [-5, 2, -4], 1.4, "#ff8fb4")],
      effects: [],
    }),
  },
  {
    id: "pastel",
    label: "Pastel",
    description: "Soft lavender and pink.",
    swatch: ["#e8ebff", "#fbe3f1"],
    build: (y) => ({
      background: gradient("#e6e9ff", "#fbe3f1", 165),
      environment: "softbox",
      stage: lookFloor(y, { shadowOpacity: 0.25, shadowBlur: 3 }),
      lights: [ambient(0.7), keyLight(1.3)],
      effects: [],
    }),
  },
  {
    id: "neon",
    label: "Neon",
    description: "Cyan and magenta edge lights on a dark mirror.",
    swatch: ["#22d3ee", "#e879f9"],
    build: (y) => ({
      background: gradient("#0d0b1f", "#05050a"),
      environment: "night-neon",
      stage: lookFloor(y, { type: "reflective", color: "#08080d", reflection: 0.7, reflectionBlur: 0.1, reflectionStrength: 1.6, roughness: 0.3, shadowOpacity: 0.5 }),
      lights: [
        ambient(0.15),
        light("directional", "Key light", { position: [0, 6, 6], intensity: 0.8 }),
        accent("Cyan light", [5, 2, -3], 2.5, "#22d3ee"),
        accent("Magenta light", [-5, 2, -3], 2.5, "#e879f9"),
      ],
      effects: [newEffect("bloom", { intensity: 0.5, threshold: 1 }), newEffect("vignette", { offset: 0.3, darkness: 0.5 })],
    }),
  },
  {
    id: "spotlight",
    label: "Spotlight",
    description: "Light rays from above on a dark stage.",
    swatch: ["#8ea2d8", "#05060a"],
    build: (y) => ({
      background: shaderBackground("godray", { colorA: "#05060a", colorB: "#7d8fc4" }),
      environment: "dramatic",
      stage: lookFloor(y, { shadowOpacity: 0.65 }),
      lights: [
        ambient(0.15),
        light("spot", "Spotlight", { position: [0, 9, 3], color: "#dfe6ff", intensity: 250, angle: 0.45, penumbra: 0.7 }),
        accent("Fill light", [-3, 2, 5], 0.5, "#ffffff"),
      ],
      effects: [newEffect("bloom", { intensity: 0.2, threshold: 1 }), newEffect("vignette", { offset: 0.25, darkness: 0.55 })],
    }),
  },
];

/** Restyles a scene: background, environment, floor (keeping its height), lights, effects and fog. */
export function applyLook(scene: SceneDocument, lookId: string): SceneDocument {
  const look = LOOKS.find((l) => l.id === lookId);
  if (!look) return scene;
  const floorY = Number.isFinite(scene.stage?.positionY) ? scene.stage.positionY : -2.8;
  return { ...scene, ...look.build(floorY), fog: { ...FOG_DEFAULTS } };
}
