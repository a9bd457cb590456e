// Records of the design document. Plain objects drop unknown keys; the records
// built with z.strictObject refuse them.
import { z } from "zod";
import { DESIGN_TARGET_IDS } from "./targets";

const unit = z.number().min(0).max(1);
const nonNegative = z.number().min(0);
const positive = z.number().gt(0);
const whole = (min: number, max: number) => z.number().int().min(min).max(max);
const hexColor = z.string().regex(/^#[0-9a-fA-F]{6}$/);
const range = (min: number, max: number) => z.tuple([z.number().min(min).max(max), z.number().min(min).max(max)]);
const vec3 = z.tuple([z.number(), z.number(), z.number()]);
const name40 = z.string().min(1).max(40);

export const colorStop = z.object({ offset: unit, color: z.string() });

export const fill = z.discriminatedUnion("kind", [
  z.object({ kind: z.literal("solid"), color: z.string() }),
  z.object({
    kind: z.literal("linear-gradient"),
    angle: z.number(),
    stops: z.array(colorStop).min(2),
  }),
  z.object({
    kind: z.literal("radial-gradient"),
    centerX: unit,
    centerY: unit,
    radius: positive,
    stops: z.array(colorStop).min(2),
  }),
]);
export type Fill = z.infer<typeof fill>;

export const background = z.union([fill, z.object({ kind: z.literal("ai-chroma") })]);
export type Background = z.infer<typeof background>;

export const BLEND_MODES = [
  "normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
  "hard-light", "soft-light", "difference", "exclusion", "hue", "saturation", "color", "luminosity",
] as const;

export const transform = z.object({
  x: z.number(),
  y: z.number(),
  width: positive,
  height: positive,
  rotation: z.number(),
  opacity: unit,
});
export type Transform = z.infer<typeof transform>;
export const boxWithoutOpacity = transform.omit({ opacity: true }).partial();
export type LocaleBox = z.infer<typeof boxWithoutOpacity>;

// Motion records ----------------------------------------------------------

export const easing = z.union([
  name40,
  z.strictObject({
    cubicBezier: z.tuple([
      z.number().min(0).max(1),
      z.number().min(-2).max(3),
      z.number().min(0).max(1),
      z.number().min(-2).max(3),
    ]),
  }),
  z.strictObject({
    spring: z.strictObject({
      stiffness: z.number().min(1).max(2000),
      damping: z.number().min(0).max(200),
      mass: z.number().min(0.05).max(50).optional(),
    }),
  }),
  z.strictObject({ steps: whole(1, 120) }),
  z.strictObject({
    curve: z.array(z.tuple([unit, z.number().min(-2).max(3)])).min(2).max(64),
    smooth: z.boolean().optional(),
  }),
]);
export type Easing = z.infer<typeof easing>;

const enterPreset = z.enum(["fade", "rise", "drop", "slide-left", "slide-right", "zoom", "pop"]);
const enterExit = z.object({
  preset: enterPreset,
  at: z.number().min(0).max(60),
  duration: z.number().min(0.05).max(10),
  easing: easing.optional(),
});

const handle = z.tuple([z.number().min(-4).max(4), z.number().min(-4).max(4)]);

export const keyframe = z.object({
  t: z.number().min(0).max(60),
  dx: z.number().min(-4).max(4).optional(),
  dy: z.number().min(-4).max(4).optional(),
  scale: z.number().min(0).max(20).optional(),
  scaleX: z.number().min(-20).max(20).optional(),
  scaleY: z.number().min(-20).max(20).optional(),
  skewX: z.number().min(-80).max(80).optional(),
  rotation: z.number().min(-36000).max(36000).optional(),
  opacity: unit.optional(),
  blur: z.number().min(0).max(0.2).optional(),
  brightness: z.number().min(0).max(4).optional(),
  color: hexColor.optional(),
  colorAmount: unit.optional(),
  reveal: unit.optional(),
  shadowOpacity: unit.optional(),
  uniforms: z.record(z.string(), z.number()).optional(),
  in: handle.optional(),
  out: handle.optional(),
  easing: easing.optional(),
});
export type Keyframe = z.infer<typeof keyframe>;

export const textAnimation = z.object({
  by: z.enum(["char", "word", "line"]),
  stagger: z.number().min(0).max(5),
  order: z.enum(["forward", "reverse", "center", "random"]).optional(),
  at: z.number().min(0).max(60).optional(),
  enter: enterExit.omit({ at: true }).optional(),
  keyframes: z.array(keyframe).max(30).optional(),
});

export const layerAnimation = z.object({
  enter: enterExit.optional(),
  exit: enterExit.optional(),
  loop: z
    .object({
      preset: z.enum(["float", "sway", "pulse", "spin", "bounce", "wiggle", "breathe", "drift"]),
      period: z.number().min(0.2).max(30),
      amount: unit,
    })
    .optional(),
  keyframes: z.array(keyframe).max(100).optional(),
  orientToPath: z.boolean().optional(),
  revealFrom: z.enum(["left", "right", "top", "bottom", "center", "circle"]).optional(),
  follow: z.string().optional(),
  text: textAnimation.optional(),
});
export type LayerAnimation = z.infer<typeof layerAnimation>;

export const cameraKey = z.object({
  t: z.number().min(0).max(60),
  x: z.number().min(-2).max(2).optional(),
  y: z.number().min(-2).max(2).optional(),
  zoom: z.number().min(0.1).max(10).optional(),
  rotation: z.number().min(-360).max(360).optional(),
  easing: easing.optional(),
});

export const artboardMotion = z.object({
  duration: z.number().min(1).max(30),
  easings: z.record(name40, easing).optional(),
  camera: z.array(cameraKey).max(50).optional(),
});
export type ArtboardMotion = z.infer<typeof artboardMotion>;

// Element kinds -----------------------------------------------------------

const sides = z.object({ top: unit, right: unit, bottom: unit, left: unit });
const pictureShadow = z.object({
  color: z.string(),
  opacity: unit,
  blur: nonNegative,
  offsetX: z.number(),
  offsetY: z.number(),
  blendMode: z.enum(BLEND_MODES).optional(),
  hidden: z.boolean().optional(),
});
const crop = { crop: sides.optional() };
const fade = { fade: sides.optional() };
const shadow = { shadow: pictureShadow.optional() };
const layerBlur = { blur: z.number().min(0).max(0.2).optional() };
const flips = { flipX: z.boolean().optional(), flipY: z.boolean().optional() };

const common = {
  id: z.string(),
  linkId: z.string().optional(),
  name: z.string(),
  transform,
  locked: z.boolean(),
  hidden: z.boolean(),
  blendMode: z.enum(BLEND_MODES).optional(),
  localeTransform: z.record(z.string(), boxWithoutOpacity).optional(),
  animation: layerAnimation.optional(),
  depth: z.number().min(0).max(4).optional(),
};

export const textRun = z.object({
  text: z.string(),
  fill,
  fontFamily: z.string(),
  fontSize: positive,
  fontWeight: whole(100, 900),
  italic: z.boolean(),
  underline: z.boolean(),
  backgroundColor: z.string().optional(),
  shadow: z
    .object({
      color: z.string(),
      blur: nonNegative,
      offsetX: z.number(),
      offsetY: z.number(),
      hidden: z.boolean().optional(),
    })
    .optional(),
});
export type TextRun = z.infer<typeof textRun>;

const richText = z.object({
  ...common,
  ...layerBlur,
  type: z.literal("richText"),
  runs: z.array(textRun).min(1),
  align: z.enum(["left", "center", "right"]),
  lineHeight: positive,
  letterSpacing: z.number(),
  localeText: z.record(z.string(), z.string()).optional(),
});

const fit = z.enum(["cover", "contain", "fill"]);

const image = z.object({
  ...common,
  ...crop,
  ...fade,
  ...shadow,
  ...layerBlur,
  ...flips,
  type: z.literal("image"),
  assetId: z.string(),
  fit,
  cornerRadius: nonNegative,
  aiComposite: z
    .object({
      mode: z.enum(["editable-text", "baked-text"]),
      sourceRevision: whole(0, Number.MAX_SAFE_INTEGER),
      model: z.string().optional(),
      quality: z.enum(["low", "medium", "high"]).optional(),
      protectedAppScreens: z.boolean(),
    })
    .optional(),
});

const deviceFrame = z.object({
  ...common,
  ...crop,
  ...fade,
  ...shadow,
  ...layerBlur,
  type: z.literal("deviceFrame"),
  frameAssetId: z.string(),
  screenshotAssetId: z.string().optional(),
  screenVideoAssetId: z.string().optional(),
  screenMask: z.object({
    x: z.number(),
    y: z.number(),
    width: z.number(),
    height: z.number(),
    radius: z.number(),
  }),
});

const shape = z.object({
  ...common,
  ...crop,
  ...fade,
  ...shadow,
  type: z.literal("shape"),
  shape: z.enum(["rectangle", "ellipse", "blob", "burst", "line", "arrow", "grid"]),
  fill,
  cornerRadius: nonNegative,
  points: whole(3, 24).optional(),
  strokeWidth: positive.optional(),
  bend: unit.optional(),
  gap: positive.optional(),
  blur: nonNegative.optional(),
  backdropBlur: nonNegative.optional(),
});

export const scene3dV1 = z.object({
  schemaVersion: z.literal(1),
  modelPresetId: z.literal("iphone-default"),
  screenshotAssetId: z.string().optional(),
  model: z.object({ position: vec3, rotation: vec3, scale: positive }),
  camera: z.object({ position: vec3, target: vec3, fov: z.number().min(10).max(100) }),
  lights: z
    .array(
      z.object({
        id: z.string(),
        type: z.enum(["ambient", "directional", "point"]),
        position: vec3,
        intensity: nonNegative,
        color: z.string(),
      }),
    )
    .max(8),
  environment: z.enum(["studio", "city", "sunset", "none"]),
  background: z.object({ transparent: z.boolean(), color: z.string() }),
  effects: z.object({ bloom: z.number().min(0).max(2), depthOfField: unit, shadows: z.boolean() }),
});
export type Scene3dV1 = z.infer<typeof scene3dV1>;

const scene3d = z.object({
  ...common,
  ...crop,
  ...fade,
  ...shadow,
  type: z.literal("scene3d"),
  scene: scene3dV1,
  renderAssetId: z.string().optional(),
  renderRevision: whole(0, Number.MAX_SAFE_INTEGER),
});

export const EFFECT_KINDS = ["snow", "rain", "sparkles", "confetti", "bokeh", "stars", "dust", "bubbles"] as const;

const effect = z.object({
  ...common,
  type: z.literal("effect"),
  effect: z.enum(EFFECT_KINDS),
  density: unit,
  speed: unit,
  size: unit,
  color: z.string(),
  seed: whole(0, 1_000_000),
});

const video = z.object({
  ...common,
  ...crop,
  ...fade,
  ...shadow,
  ...layerBlur,
  ...flips,
  type: z.literal("video"),
  assetId: z.string(),
  fit,
  cornerRadius: nonNegative,
  trimStart: nonNegative.optional(),
  loop: z.boolean().optional(),
});

const lifeCurve = z.array(z.tuple([unit, z.number().min(0).max(4)])).min(2).max(16);

export const particleEmitter = {
  emitter: z.strictObject({
    shape: z.enum(["point", "line", "rect", "ellipse"]),
    x: z.number().min(-1).max(2).optional(),
    y: z.number().min(-1).max(2).optional(),
    width: z.number().min(0).max(3).optional(),
    height: z.number().min(0).max(3).optional(),
  }),
  population: whole(0, 3000).optional(),
  rate: z.number().min(0).max(2000).optional(),
  bursts: z.array(z.object({ t: z.number().min(0).max(60), count: whole(1, 1000) })).max(30).optional(),
  maxAlive: whole(1, 3000).optional(),
  prewarm: z.number().min(0).max(30).optional(),
  lifetime: range(0.05, 600).optional(),
  speed: range(0, 50).optional(),
  direction: z.number().min(-360).max(360).optional(),
  spread: z.number().min(0).max(360).optional(),
  gravity: z.object({ x: z.number().min(-50).max(50), y: z.number().min(-50).max(50) }).optional(),
  drag: z.number().min(0).max(20).optional(),
  steering: z.number().min(0).max(50).optional(),
  wind: z
    .object({
      x: z.number().min(-50).max(50),
      y: z.number().min(-50).max(50),
      gust: z.number().min(0).max(50).optional(),
      gustScale: z.number().min(0).max(20).optional(),
      gustSpeed: z.number().min(0).max(20).optional(),
      swirl: z.number().min(0).max(50).optional(),
    })
    .optional(),
  turbulence: z
    .object({
      strength: z.number().min(0).max(50),
      scale: z.number().min(0).max(50),
      speed: z.number().min(0).max(50),
    })
    .optional(),
  wander: z
    .object({
      radius: z.number().min(0).max(5),
      interval: range(0.1, 60),
      speed: z.number().min(0).max(50),
    })
    .optional(),
  distance: z
    .object({
      exponent: z.number().min(0.1).max(10),
      speed: unit.optional(),
      size: unit.optional(),
      opacity: unit.optional(),
      blur: unit.optional(),
      focus: unit.optional(),
    })
    .optional(),
  size: range(0, 5).optional(),
  sizeOverLife: lifeCurve.optional(),
  opacityOverLife: lifeCurve.optional(),
  colors: z.array(hexColor).min(1).max(12).optional(),
  colorOverLife: z.array(hexColor).min(2).max(8).optional(),
  spin: range(-3600, 3600).optional(),
  tumble: z.number().min(0).max(20).optional(),
  stretch: z.number().min(0).max(20).optional(),
  trail: z.number().min(0).max(5).optional(),
  flash: z.object({ on: range(0.05, 60), off: range(0.05, 60), fade: z.number().min(0).max(10) }).optional(),
  ground: z
    .object({
      y: range(-1, 2),
      ripple: z
        .object({ chance: unit, life: z.number().min(0.05).max(10), size: z.number().min(0).max(5) })
        .optional(),
    })
    .optional(),
  fadeEdges: unit.optional(),
  sprite: z.enum(["circle", "soft", "glow", "square", "star", "spark", "line", "flake", "leaf", "maple", "image"]),
  assetId: z.string().optional(),
  blend: z.enum(["normal", "screen", "add"]).optional(),
  seed: whole(0, 1_000_000_000),
  loop: z.boolean().optional(),
};

const particles = z.object({ ...common, type: z.literal("particles"), ...particleEmitter });

export const UNIFORM_NAME = /^[a-zA-Z_][a-zA-Z0-9_]{0,30}$/;

const shader = z.object({
  ...common,
  type: z.literal("shader"),
  code: z.string().min(1).max(20000),
  uniforms: z
    .record(
      z.string().regex(UNIFORM_NAME),
      z.union([z.number(), z.array(z.number()).min(2).max(4), hexColor]),
    )
    .optional(),
  textures: z.array(z.string()).max(2).optional(),
  stillTime: z.number().min(0).max(60).optional(),
});

export const element = z.discriminatedUnion("type", [
  richText,
  image,
  deviceFrame,
  shape,
  scene3d,
  effect,
  video,
  particles,
  shader,
]);
export type Element = z.infer<typeof element>;
export type ElementOf<K extends Element["type"]> = Extract<Element, { type: K }>;
export type RichTextElement = ElementOf<"richText">;

export const artboard = z.object({
  id: z.string(),
  linkId: z.string().optional(),
  name: z.string(),
  width: whole(1, 8192),
  height: whole(1, 8192),
  background,
  elements: z.array(element),
  revision: whole(0, Number.MAX_SAFE_INTEGER),
  excluded: z.boolean().optional(),
  motion: artboardMotion.optional(),
});
export type Artboard = z.infer<typeof artboard>;

export const shelf = z.object({
  elements: z.array(element).max(200),
  revision: whole(0, Number.MAX_SAFE_INTEGER),
});
export type Shelf = z.infer<typeof shelf>;

export const theme = z.object({
  colors: z.array(z.string()).min(1),
  headlineFont: z.string(),
  bodyFont: z.string(),
  cornerRadius: nonNegative,
});
export type Theme = z.infer<typeof theme>;

export const MAX_ARTBOARDS = 20;

export const designHead = z.object({
  schemaVersion: z.literal(1),
  id: z.string(),
  projectId: z.string(),
  locale: z.string(),
  target: z.string().refine((id) => DESIGN_TARGET_IDS.includes(id), "Unknown design target"),
  theme,
  shelf: shelf.default({ elements: [], revision: 0 }),
});

export const designDocument = designHead.extend({
  artboards: z.array(artboard).min(1).max(MAX_ARTBOARDS),
});
export type DesignDocument = z.infer<typeof designDocument>;

export const DEFAULT_THEME: Theme = {
  colors: ["#101827", "#3478f6", "#ffffff"],
  headlineFont: "Inter",
  bodyFont: "Inter",
  cornerRadius: 40,
};

export const DEFAULT_SCENE3D: Scene3dV1 = {
  schemaVersion: 1,
  modelPresetId: "iphone-default",
  model: { position: [0, 0, 0], rotation: [0.08, -0.38, 0.02], scale: 1 },
  camera: { position: [0, 0.2, 8.5], target: [0, 0, 0], fov: 34 },
  lights: [
    { id: "ambient", type: "ambient", position: [0, 0, 0], intensity: 0.75, color: "#ffffff" },
    { id: "key", type: "directional", position: [4, 5, 6], intensity: 3.2, color: "#ffffff" },
    { id: "rim", type: "point", position: [-4, 1, 2], intensity: 7, color: "#7c9cff" },
  ],
  environment: "studio",
  background: { transparent: true, color: "#eef2f7" },
  effects: { bloom: 0.12, depthOfField: 0, shadows: true },
};
