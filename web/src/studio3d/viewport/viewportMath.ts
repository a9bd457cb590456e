// The viewport's numbers that need no graphics context: fog over the background, the
// background quad's uniforms, fitting a screenshot to a screen, and placing new text.
import { SHADER_BACKGROUNDS } from "../looks";
import type { SceneBackground, SceneCamera, SceneDocument, SceneFog } from "../sceneDocument";

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** How much the fog colour covers the background, given the camera's far distance. */
export function backgroundFogAmount(fog: SceneFog, far: number): number {
  if (!fog.enabled) return 0;
  const amount =
    fog.type === "linear" ? (far - fog.near) / Math.max(fog.far - fog.near, 0.0001) : 1 - Math.exp(-((fog.density * far) ** 2));
  return clamp01(amount) * fog.backgroundBlend;
}

/** The scene fog three draws with: disabled fog keeps its type but reaches nothing. */
export function sceneFogSettings(fog: SceneFog): { type: "linear"; near: number; far: number } | { type: "exponential"; density: number } {
  if (fog.type === "linear") return fog.enabled ? { type: "linear", near: fog.near, far: Math.max(fog.far, fog.near + 0.01) } : { type: "linear", near: 1_000_000, far: 1_000_001 };
  return { type: "exponential", density: fog.enabled ? fog.density : 0 };
}

export const SHADER_MODES = ["aurora", "soft-noise", "radial-waves", "grid", "silk", "metaballs", "sunset-rings", "blueprint", "godray"];

export interface QuadUniforms {
  mode: number;
  colorA: string;
  colorB: string;
  scale: number;
  phase: number;
}

/** The background quad's uniforms for a gradient or shader background; null for the others. */
export function backgroundQuad(background: SceneBackground): QuadUniforms | null {
  if (background.type === "gradient") {
    const stops = background.stops;
    return { mode: 0, colorA: stops[0]?.color ?? "#0f172a", colorB: stops[stops.length - 1]?.color ?? "#2563eb", scale: 1, phase: background.angle / 360 };
  }
  if (background.type === "shader") {
    const u = background.uniforms;
    const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
    const str = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);
    return {
      mode: 1 + Math.max(0, SHADER_MODES.indexOf(background.presetId)),
      colorA: str(u.colorA, "#020617"),
      colorB: str(u.colorB, "#2563eb"),
      scale: num(u.scale, 4),
      phase: num(u.phase, 0),
    };
  }
  return null;
}

export const shaderDefaults = (presetId: string) => SHADER_BACKGROUNDS.find((b) => b.id === presetId);

/** Repeat and offset that fit a picture to a screen; a horizontal flip mirrors them. */
export function fitScreenshot(screenAspect: number, pictureAspect: number, flipX: boolean) {
  const ratio = screenAspect / pictureAspect;
  let rx = 1;
  let ry = 1;
  if (Math.abs(ratio - 1) > 0.05) {
    rx = Math.min(1, ratio);
    ry = Math.min(1, 1 / ratio);
  }
  let ox = (1 - rx) / 2;
  const oy = (1 - ry) / 2;
  if (flipX) {
    ox = ox + rx;
    rx = -rx;
  }
  return { repeat: [rx, ry] as const, offset: [ox, oy] as const };
}

/** Size and place of a new text so it fits the output, seen from a perspective camera. */
export function fitNewText(camera: SceneCamera, output: SceneDocument["outputProfile"], text: string, defaultSize: number) {
  if (camera.type !== "perspective") return null;
  const [px, py, pz] = camera.position;
  const [tx, ty, tz] = camera.target;
  const d = Math.hypot(px - tx, py - ty, pz - tz);
  const fov = Number.isFinite(camera.fov) ? camera.fov : 34;
  const h = Math.tan(((fov / 2) * Math.PI) / 180) * d;
  const fits = (h * (output.width / output.height) * 2 * 0.8) / (Math.max(Array.from(text).length, 1) * 0.6);
  const size = Math.max(0.05, Math.round(Math.min(defaultSize, fits) * 100) / 100);
  return { size, position: [tx, ty + 0.78 * h, tz] as [number, number, number] };
}

/** The 9-tap Gaussian of the contact shadow's blur (centre last, mirrored). */
export const CONTACT_SHADOW_WEIGHTS = [0.051, 0.0918, 0.12245, 0.1531, 0.1633];
