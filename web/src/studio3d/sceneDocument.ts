// The 3D scene document (version 2): records with their limits and defaults, constructors,
// templates, the conversion of the older version 1 scenes of "scene3d" layers, and repair.
// Every function answers a new document and leaves its input alone.
import { z } from "zod";
import type { Scene3dV1 } from "../shared/design/schema";

export const MAX_OBJECTS = 50;
export const MAX_LIGHTS = 16;
export const MAX_EFFECTS = 12;

export interface OutputProfileEntry {
  id: string;
  label: string;
  width: number;
  height: number;
}

export const OUTPUT_PROFILES: readonly OutputProfileEntry[] = [
  { id: "iphone-69-portrait", label: 'iPhone 6.9"', width: 1290, height: 2796 },
  { id: "iphone-65-portrait", label: 'iPhone 6.5"', width: 1242, height: 2688 },
  { id: "iphone-55-portrait", label: 'iPhone 5.5"', width: 1242, height: 2208 },
  { id: "ipad-13-portrait", label: 'iPad 13"', width: 2064, height: 2752 },
  { id: "ipad-129-portrait", label: 'iPad 12.9"', width: 2048, height: 2732 },
  { id: "play-phone", label: "Android phone", width: 1080, height: 1920 },
  { id: "play-tablet-10", label: 'Android 10" tablet', width: 1600, height: 2560 },
  { id: "mac-16-10", label: "Mac", width: 2880, height: 1800 },
  { id: "windows-16-9", label: "Windows", width: 3840, height: 2160 },
];

/** The profile with this id, or the first profile for an unknown id. */
export function outputProfileById(id: string): OutputProfileEntry {
  return OUTPUT_PROFILES.find((p) => p.id === id) ?? OUTPUT_PROFILES[0]!;
}

export const MODEL_IDS = [
  "iphone-15",
  "iphone-15-pro",
  "iphone-17-pro-max",
  "iphone-air",
  "iphone-17-pro",
  "galaxy-s21-ultra",
  "macbook-pro-14",
  "laptop-dell-xps",
] as const;
export type ModelId = (typeof MODEL_IDS)[number];

export const ENVIRONMENTS = ["studio", "city", "sunset", "warm-key", "cool-rim", "night-neon", "softbox", "dramatic", "none"] as const;
export const SHADER_PRESETS = ["aurora", "soft-noise", "radial-waves", "grid", "silk", "metaballs", "sunset-rings", "blueprint", "godray"] as const;
export const TONE_MAPPINGS = ["none", "aces-filmic", "agx", "neutral", "cineon", "reinhard"] as const;
export const LIGHT_TYPES = ["ambient", "directional", "point", "spot", "rect-area"] as const;
export type LightType = (typeof LIGHT_TYPES)[number];

const range = (min: number, max: number) => z.number().min(min).max(max);
const whole = (min: number, max: number) => z.number().int().min(min).max(max);
const vec3 = z.tuple([z.number(), z.number(), z.number()]);
export type Vec3 = [number, number, number];
const name = z.string().min(1).max(80);

const transform = z.object({ position: vec3, rotation: vec3, scale: vec3 });

export const DISPLAY_DEFAULTS = {
  on: true,
  brightness: 1,
  glow: 0,
  tint: "#ffffff",
  spill: 0,
  spillFromScreen: true,
  spillColor: "#ffffff",
  offColor: "#05070a",
  glossy: true,
  glossStrength: 0.35,
  glossRoughness: 0.18,
};

const display = z.object({
  on: z.boolean().default(DISPLAY_DEFAULTS.on),
  brightness: range(0, 3).default(DISPLAY_DEFAULTS.brightness),
  glow: range(0, 4).default(DISPLAY_DEFAULTS.glow),
  tint: z.string().default(DISPLAY_DEFAULTS.tint),
  spill: range(0, 20).default(DISPLAY_DEFAULTS.spill),
  spillFromScreen: z.boolean().default(DISPLAY_DEFAULTS.spillFromScreen),
  spillColor: z.string().default(DISPLAY_DEFAULTS.spillColor),
  offColor: z.string().default(DISPLAY_DEFAULTS.offColor),
  glossy: z.boolean().default(DISPLAY_DEFAULTS.glossy),
  glossStrength: range(0, 1).default(DISPLAY_DEFAULTS.glossStrength),
  glossRoughness: range(0, 1).default(DISPLAY_DEFAULTS.glossRoughness),
});

const materialOverride = z.object({
  color: z.string().optional(),
  roughness: range(0, 1).optional(),
  metalness: range(0, 1).optional(),
  envMapIntensity: range(0, 5).optional(),
});

const common = {
  id: z.string().min(1),
  name,
  visible: z.boolean(),
  locked: z.boolean(),
  transform,
};

const fontWeight = z.enum(["normal", "bold"]);
const fontStyle = z.enum(["normal", "italic"]);
const textMaterial = z.enum(["matte", "metallic", "emissive"]);

const modelObject = z.object({
  ...common,
  type: z.literal("model"),
  catalogId: z.enum(MODEL_IDS),
  displayAssetId: z.string().optional(),
  display: display.default(() => display.parse({})),
  bodyColor: z.string().optional(),
  materialOverrides: z.record(z.string(), materialOverride).optional(),
});

const flatText = z.object({
  ...common,
  type: z.literal("text-flat"),
  text: z.string().max(500),
  fontFamily: z.enum(["Inter", "Helvetica"]),
  fontWeight,
  fontStyle,
  size: range(0.05, 20),
  lineHeight: range(0.5, 4),
  letterSpacing: range(-0.2, 1),
  align: z.enum(["left", "center", "right"]),
  color: z.string(),
  material: textMaterial,
});

const extrudedText = z.object({
  ...common,
  type: z.literal("text-extruded"),
  text: z.string().max(200),
  fontFamily: z.enum(["Inter", "Helvetica"]).default("Inter"),
  fontWeight,
  fontStyle: fontStyle.default("normal"),
  size: range(0.05, 20),
  depth: range(0.01, 5),
  bevelEnabled: z.boolean(),
  bevelSize: range(0, 1),
  bevelThickness: range(0, 1),
  curveSegments: whole(1, 24),
  color: z.string(),
  material: textMaterial,
});

const imageObject = z.object({
  ...common,
  type: z.literal("image"),
  assetId: z.string().optional(),
  aspectRatio: range(0.01, 100).default(1),
  opacity: range(0, 1).default(1),
  doubleSided: z.boolean().default(true),
});

const sceneObject = z.discriminatedUnion("type", [modelObject, flatText, extrudedText, imageObject]);

const light = z.object({
  id: z.string(),
  name,
  type: z.enum(LIGHT_TYPES),
  visible: z.boolean(),
  position: vec3,
  target: vec3,
  rotation: vec3,
  color: z.string(),
  intensity: range(0, 1000),
  castShadow: z.boolean(),
  shadowBias: range(-0.1, 0.1),
  angle: range(0.01, Math.PI / 2),
  penumbra: range(0, 1),
  distance: range(0, 1000),
  width: range(0.01, 100),
  height: range(0.01, 100),
});

const camera = z.discriminatedUnion("type", [
  z.object({ type: z.literal("perspective"), position: vec3, target: vec3, fov: range(5, 140), near: range(0.001, 100), far: range(1, 10000) }),
  z.object({ type: z.literal("orthographic"), position: vec3, target: vec3, zoom: range(0.01, 100), near: range(-1000, 100), far: range(1, 10000) }),
]);

const colorStop = z.object({ offset: range(0, 1), color: z.string() });
const background = z.discriminatedUnion("type", [
  z.object({ type: z.literal("solid"), color: z.string() }),
  z.object({ type: z.literal("gradient"), angle: range(-360, 360), stops: z.array(colorStop).min(2).max(4) }),
  z.object({ type: z.literal("transparent") }),
  z.object({
    type: z.literal("shader"),
    presetId: z.enum(SHADER_PRESETS),
    uniforms: z.record(z.string(), z.union([z.number(), z.string(), z.boolean()])),
  }),
  z.object({ type: z.literal("ai-chroma"), color: z.string() }),
]);

export const STAGE_TYPES = ["none", "shadow", "matte", "reflective", "studio"] as const;
const stage = z.object({
  type: z.enum(STAGE_TYPES),
  visible: z.boolean().default(true),
  color: z.string(),
  opacity: range(0, 1),
  shadowOpacity: range(0, 1),
  shadowBlur: range(0, 10),
  lightShadow: z.boolean().default(true),
  lightShadowOpacity: range(0, 1).default(0.45),
  reflection: range(0, 1),
  reflectionBlur: range(0, 1).default(0.12),
  reflectionStrength: range(0, 5).default(1.5),
  reflectionResolution: z.union([z.literal(256), z.literal(512), z.literal(1024)]).default(512),
  roughness: range(0, 1),
  positionY: range(-100, 100),
});

export const FOG_DEFAULTS = {
  enabled: false,
  type: "linear" as const,
  color: "#94a3b8",
  near: 10,
  far: 40,
  density: 0.025,
  backgroundBlend: 1,
};

const fog = z.object({
  enabled: z.boolean(),
  type: z.enum(["linear", "exponential"]),
  color: z.string(),
  near: range(0, 10000),
  far: range(0.01, 10000),
  density: range(0, 1),
  backgroundBlend: range(0, 1).default(1),
});

const effectCommon = { id: z.string().min(1), enabled: z.boolean() };
const effect = z.discriminatedUnion("type", [
  z.object({ ...effectCommon, type: z.literal("bloom"), intensity: range(0, 5), threshold: range(0, 1), smoothing: range(0, 1), radius: range(0, 1).default(0.85) }),
  z.object({ ...effectCommon, type: z.literal("depth-of-field"), focusDistance: range(0, 1), focalLength: range(0.001, 1), bokehScale: range(0, 20) }),
  z.object({ ...effectCommon, type: z.literal("vignette"), offset: range(0, 1), darkness: range(0, 1) }),
  z.object({ ...effectCommon, type: z.literal("chromatic-aberration"), offset: range(0, 0.1) }),
  z.object({ ...effectCommon, type: z.literal("grain"), opacity: range(0, 1) }),
  z.object({ ...effectCommon, type: z.literal("tilt-shift"), blur: range(0, 1), taper: range(0, 1), start: range(0, 1) }),
  z.object({ ...effectCommon, type: z.literal("color-grade"), brightness: range(-1, 1), contrast: range(-1, 1), saturation: range(-1, 1) }),
  z.object({ ...effectCommon, type: z.literal("pixelation"), granularity: whole(1, 100) }),
  z.object({ ...effectCommon, type: z.literal("sepia"), intensity: range(0, 1) }),
  z.object({ ...effectCommon, type: z.literal("scanline"), density: range(0, 4), opacity: range(0, 1) }),
  z.object({ ...effectCommon, type: z.literal("dot-screen"), angle: range(0, 3.2), scale: range(0.1, 10) }),
  z.object({ ...effectCommon, type: z.literal("glitch"), strength: range(0, 1), columns: range(0, 0.5) }),
]);

export const RENDER_DEFAULTS = { toneMapping: "neutral" as const, exposure: 1, antialiasing: "msaa+smaa" as const, supersampling: 1.5 };

const renderSettings = z.object({
  toneMapping: z.enum(TONE_MAPPINGS),
  exposure: range(0, 4),
  antialiasing: z.enum(["off", "smaa", "msaa+smaa"]),
  supersampling: range(1, 2),
});

export const sceneDocumentSchema = z.object({
  schemaVersion: z.literal(2),
  outputProfile: z.object({
    id: z.enum(OUTPUT_PROFILES.map((p) => p.id) as [string, ...string[]]),
    width: whole(1, 8192),
    height: whole(1, 8192),
  }),
  objects: z.array(sceneObject).max(MAX_OBJECTS),
  lights: z.array(light).max(MAX_LIGHTS),
  camera,
  background,
  stage,
  environment: z.enum(ENVIRONMENTS),
  fog: fog.default(() => ({ ...FOG_DEFAULTS })),
  effects: z.array(effect).max(MAX_EFFECTS).default(() => []),
  render: renderSettings.default(() => ({ ...RENDER_DEFAULTS })),
});

export type SceneDocument = z.infer<typeof sceneDocumentSchema>;
export type SceneObject = SceneDocument["objects"][number];
export type ModelObject = Extract<SceneObject, { type: "model" }>;
export type FlatTextObject = Extract<SceneObject, { type: "text-flat" }>;
export type ExtrudedTextObject = Extract<SceneObject, { type: "text-extruded" }>;
export type TextObject = FlatTextObject | ExtrudedTextObject;
export type ImageObject = Extract<SceneObject, { type: "image" }>;
export type SceneLight = SceneDocument["lights"][number];
export type SceneCamera = SceneDocument["camera"];
export type SceneBackground = SceneDocument["background"];
export type SceneStage = SceneDocument["stage"];
export type SceneFog = SceneDocument["fog"];
export type SceneEffect = SceneDocument["effects"][number];
export type EffectType = SceneEffect["type"];
export type Display = ModelObject["display"];
export type MaterialOverride = z.infer<typeof materialOverride>;

/** Checks a document and fills its defaults. */
export function validateScene(value: unknown) {
  return sceneDocumentSchema.safeParse(value);
}

export type IdKind = "model" | "text" | "image" | "light" | "effect";

export function newId(kind: IdKind): string {
  return `${kind}-${crypto.randomUUID()}`;
}


// ---- Device presets and framing

export interface DevicePreset {
  modelId: ModelId;
  name: string;
  outputProfileId: string;
}

const IPHONE_15: DevicePreset = { modelId: "iphone-15", name: "iPhone 15", outputProfileId: "iphone-69-portrait" };

/** The device preset of a design target. */
export function devicePresetForTarget(targetId: string | undefined): DevicePreset {
  switch (targetId) {
    case "ipad-13-portrait":
      return { modelId: "iphone-15", name: "iPhone 15", outputProfileId: "ipad-13-portrait" };
    case "play-phone":
    case "play-tablet-7":
      return { modelId: "galaxy-s21-ultra", name: "Galaxy S21 Ultra", outputProfileId: "play-phone" };
    case "play-tablet-10":
      return { modelId: "galaxy-s21-ultra", name: "Galaxy S21 Ultra", outputProfileId: "play-tablet-10" };
    case "mac-16-10":
      return { modelId: "macbook-pro-14", name: 'MacBook Pro 14"', outputProfileId: "mac-16-10" };
    case "windows-16-9":
      return { modelId: "laptop-dell-xps", name: "Windows laptop", outputProfileId: "windows-16-9" };
    default:
      return IPHONE_15;
  }
}

export const DEFAULT_DEVICE_PRESET = IPHONE_15;

export interface DeviceFraming {
  position: Vec3;
  target: Vec3;
  fov: number;
  floorY: number;
}

/** Camera and floor height that frame a model. */
export function deviceFraming(modelId: string): DeviceFraming {
  if (modelId === "macbook-pro-14") return { position: [0, 2.6, 11], target: [0, -0.3, 0], fov: 30, floorY: -1.7 };
  if (modelId === "laptop-dell-xps") return { position: [0, 2.6, 11], target: [0, -0.3, 0], fov: 30, floorY: -1.65 };
  return { position: [0, 0.6, 13], target: [0, 0, 0], fov: 30, floorY: -2.8 };
}

// ---- Constructors

export function newLight(type: LightType = "directional", lightName = "Light"): SceneLight {
  return {
    id: newId("light"),
    name: lightName,
    type,
    visible: true,
    position: [4, 5, 6],
    target: [0, 0, 0],
    rotation: [0, 0, 0],
    color: "#ffffff",
    intensity: type === "ambient" ? 0.7 : 3,
    castShadow: type !== "ambient" && type !== "rect-area",
    shadowBias: -0.0002,
    angle: Math.PI / 5,
    penumbra: 0.35,
    distance: 0,
    width: 4,
    height: 4,
  };
}

export function newModel(preset: DevicePreset = DEFAULT_DEVICE_PRESET): ModelObject {
  return {
    id: newId("model"),
    name: preset.name,
    visible: true,
    locked: false,
    transform: { position: [0, 0, 0], rotation: [0, -0.38, 0], scale: [1, 1, 1] },
    type: "model",
    catalogId: preset.modelId,
    display: { ...DISPLAY_DEFAULTS },
  };
}

export function newText(kind: "text-flat" | "text-extruded" = "text-flat"): TextObject {
  const shared = {
    id: newId("text"),
    visible: true,
    locked: false,
    transform: { position: [0, 3, 0] as Vec3, rotation: [0, 0, 0] as Vec3, scale: [1, 1, 1] as Vec3 },
    text: "Your headline",
    fontFamily: "Inter" as const,
    fontWeight: "bold" as const,
    fontStyle: "normal" as const,
    size: 0.7,
    color: "#ffffff",
    material: "matte" as const,
  };
  if (kind === "text-flat") return { ...shared, name: "Flat text", type: "text-flat", lineHeight: 1.1, letterSpacing: 0, align: "center" };
  return {
    ...shared,
    name: "Extruded text",
    type: "text-extruded",
    depth: 0.18,
    bevelEnabled: true,
    bevelSize: 0.02,
    bevelThickness: 0.02,
    curveSegments: 8,
  };
}

export function newImage(assetId?: string, aspectRatio = 1): ImageObject {
  const s = 4 / Math.max(1, aspectRatio);
  return {
    id: newId("image"),
    name: "Image",
    visible: true,
    locked: false,
    transform: { position: [0, 0, 0.5], rotation: [0, 0, 0], scale: [s, s, s] },
    type: "image",
    ...(assetId !== undefined ? { assetId } : {}),
    aspectRatio,
    opacity: 1,
    doubleSided: true,
  };
}

/** A deep copy moved by (+0.3, −0.3, 0) under a new identifier of the object's type, named "<name> copy". */
export function duplicateObject(object: SceneObject): SceneObject {
  const copy = structuredClone(object);
  const [x, y, z] = copy.transform.position;
  copy.transform.position = [x + 0.3, y - 0.3, z];
  copy.id = `${object.type}-${crypto.randomUUID()}`;
  copy.name = `${Array.from(object.name).slice(0, 75).join("")} copy`;
  return copy;
}

// ---- Templates

/** The shadow floor the templates and looks start from, at a height. */
export function floorDefaults(positionY: number): SceneStage {
  return {
    type: "shadow",
    visible: true,
    color: "#111827",
    opacity: 1,
    shadowOpacity: 0.45,
    shadowBlur: 2.4,
    lightShadow: true,
    lightShadowOpacity: 0.45,
    reflection: 0.6,
    reflectionBlur: 0.12,
    reflectionStrength: 1.2,
    reflectionResolution: 512,
    roughness: 0.6,
    positionY,
  };
}

export const SCENE_TEMPLATES = ["blank", "studio-iphone", "floating-device", "reflective-product"] as const;
export type SceneTemplate = (typeof SCENE_TEMPLATES)[number];

/** The template a "New scene" choice names; anything else is refused. */
export function sceneTemplate(id: string): SceneTemplate {
  const known = SCENE_TEMPLATES.find((t) => t === id);
  if (!known) throw new Error(`Unknown scene template: ${id}`);
  return known;
}

function studioScene(template: string, preset: DevicePreset): unknown {
  const framing = deviceFraming(preset.modelId);
  const profile = outputProfileById(preset.outputProfileId);
  const blank = template === "blank";
  const ambient = { ...newLight("ambient", "Ambient light"), intensity: blank ? 0.7 : 0.35 };
  const key = { ...newLight("directional", "Key light"), position: [4, 7, 5] as Vec3, intensity: 2 };
  const rim = { ...newLight("directional", "Rim light"), position: [-5, 3, -4] as Vec3, intensity: 1.4, color: "#dfe6ff", castShadow: false };
  return {
    schemaVersion: 2,
    outputProfile: { id: profile.id, width: profile.width, height: profile.height },
    objects: blank ? [] : [newModel(preset)],
    lights: blank ? [ambient] : [ambient, key, rim],
    camera: { type: "perspective", position: framing.position, target: framing.target, fov: framing.fov, near: 0.01, far: 1000 },
    background: { type: "gradient", angle: 170, stops: [{ offset: 0, color: "#43379e" }, { offset: 1, color: "#0b1026" }] },
    stage: { ...floorDefaults(framing.floorY), shadowOpacity: 0.55 },
    environment: "studio",
    fog: { ...FOG_DEFAULTS },
    effects: [{ id: newId("effect"), enabled: true, type: "bloom", intensity: 0.15, threshold: 1, smoothing: 0.1, radius: 0.85 }],
    render: { ...RENDER_DEFAULTS },
  };
}

/** The scene a template starts from; any name other than the three special ones gives the studio scene. */
export function templateScene(template: string, preset: DevicePreset = DEFAULT_DEVICE_PRESET): SceneDocument {
  const scene = studioScene(template, preset) as SceneDocument;
  if (template === "floating-device") {
    const model = scene.objects[0]!;
    model.transform.position = [0, -0.45, 0];
    model.transform.rotation = [-0.2, 0.55, -0.08];
    scene.stage.type = "none";
    scene.background = { type: "shader", presetId: "aurora", uniforms: { speed: 0.2, scale: 1.4, colorA: "#172554", colorB: "#7c3aed" } };
  } else if (template === "reflective-product") {
    scene.stage.type = "reflective";
    scene.stage.color = "#0b0c10";
    scene.background = { type: "gradient", angle: 180, stops: [{ offset: 0, color: "#1b1e26" }, { offset: 1, color: "#050608" }] };
  }
  return sceneDocumentSchema.parse(scene);
}

// ---- Version 1 conversion

/** Converts the version 1 scene of a "scene3d" layer; fails when the result does not validate. */
export function convertV1Scene(v1: Scene3dV1): SceneDocument {
  const model = newModel();
  const s = v1.model.scale;
  model.transform = { position: [...v1.model.position], rotation: [...v1.model.rotation], scale: [s, s, s] };
  if (v1.screenshotAssetId) model.displayAssetId = v1.screenshotAssetId;
  const effects: unknown[] = [];
  if (v1.effects.bloom > 0) effects.push({ id: newId("effect"), enabled: true, type: "bloom", intensity: v1.effects.bloom, threshold: 0.8, smoothing: 0.1 });
  if (v1.effects.depthOfField > 0) {
    effects.push({ id: newId("effect"), enabled: true, type: "depth-of-field", focusDistance: 0.02, focalLength: 0.04, bokehScale: 4 * v1.effects.depthOfField });
  }
  const scene = {
    schemaVersion: 2,
    outputProfile: { id: "iphone-69-portrait", width: 1290, height: 2796 },
    objects: [model],
    lights: v1.lights.map((l) => ({ ...newLight(l.type, l.id), id: l.id, position: [...l.position], intensity: l.intensity, color: l.color })),
    camera: { type: "perspective", position: [...v1.camera.position], target: [...v1.camera.target], fov: v1.camera.fov, near: 0.01, far: 1000 },
    background: v1.background.transparent ? { type: "transparent" } : { type: "solid", color: v1.background.color },
    stage: {
      type: v1.effects.shadows ? "matte" : "none",
      visible: true,
      color: "#111827",
      opacity: 1,
      shadowOpacity: 0.3,
      shadowBlur: 2,
      reflection: 0.4,
      roughness: 0.4,
      positionY: -2.8,
    },
    environment: v1.environment,
    effects,
  };
  const result = sceneDocumentSchema.safeParse(scene);
  if (!result.success) throw new Error(`The 3D layer could not be converted: ${result.error.issues[0]?.message ?? "invalid scene"}`);
  return result.data;
}

// ---- Repair

type Container = Record<string | number, unknown>;

function parentOf(root: unknown, path: readonly PropertyKey[]): Container | undefined {
  let node: unknown = root;
  for (const key of path.slice(0, -1)) {
    if (node === null || typeof node !== "object") return undefined;
    node = (node as Container)[key as string];
  }
  return node !== null && typeof node === "object" ? (node as Container) : undefined;
}

/** Applies the fix of one issue; answers whether it changed anything. */
function fixIssue(root: unknown, issue: z.core.$ZodIssue): boolean {
  if (issue.path.length === 0) return false;
  const parent = parentOf(root, issue.path);
  if (!parent) return false;
  const key = issue.path[issue.path.length - 1] as string;
  const value = parent[key];
  let next: unknown = value;
  if (issue.code === "too_small") {
    if (typeof value === "string") next = key === "name" ? "Untitled" : " ";
    else if (typeof value === "number") next = Number(issue.minimum);
  } else if (issue.code === "too_big") {
    if (typeof value === "string") next = value.slice(0, Number(issue.maximum));
    else if (typeof value === "number") next = Number(issue.maximum);
    else if (Array.isArray(value)) next = value.slice(0, Number(issue.maximum));
  } else if (issue.code === "invalid_type" && issue.expected === "number") {
    next = 0;
  }
  if (Object.is(next, value)) return false;
  parent[key] = next;
  return true;
}

/** A valid scene made from a stored document, or null when it cannot be repaired. */
export function repairScene(value: unknown): SceneDocument | null {
  const draft: unknown = structuredClone(value);
  for (let round = 0; round < 8; round += 1) {
    const result = sceneDocumentSchema.safeParse(draft);
    if (result.success) return result.data;
    let changed = false;
    for (const issue of result.error.issues) changed = fixIssue(draft, issue) || changed;
    if (!changed) return null;
  }
  return null;
}
