// The motion engine: where each layer is, and how it looks, at time t on the
// artboard's clock. Answers depend only on the document and t.
import type { Artboard, ArtboardMotion, Easing, Element, Keyframe, LayerAnimation, Transform } from "../shared/design/schema";
import { ease, type NamedEasings } from "./easing";
import { mixOklab } from "./oklab";
import { mulberry32 } from "./random";

export interface Pose {
  dx: number;
  dy: number;
  scaleX: number;
  scaleY: number;
  skewX: number;
  rotation: number;
  opacity: number;
  blur: number;
  brightness: number;
  color?: string;
  colorAmount: number;
  reveal: number;
  shadowOpacity: number;
  uniforms: Record<string, number>;
  /** Direction of travel along a path, in radians. */
  heading?: number;
}

export const restPose = (): Pose => ({
  dx: 0,
  dy: 0,
  scaleX: 1,
  scaleY: 1,
  skewX: 0,
  rotation: 0,
  opacity: 1,
  blur: 0,
  brightness: 1,
  colorAmount: 0,
  reveal: 1,
  shadowOpacity: 1,
  uniforms: {},
});

type Preset = NonNullable<LayerAnimation["enter"]>["preset"];
type PresetPose = Partial<Pick<Pose, "dx" | "dy" | "scaleX" | "scaleY" | "opacity">>;

export const PRESET_POSES: Record<Preset, { pose: PresetPose; easing: string }> = {
  fade: { pose: { opacity: 0 }, easing: "ease-out" },
  rise: { pose: { dy: 0.06, opacity: 0 }, easing: "ease-out" },
  drop: { pose: { dy: -0.12, opacity: 0 }, easing: "bounce" },
  "slide-left": { pose: { dx: 0.3, opacity: 0 }, easing: "ease-out" },
  "slide-right": { pose: { dx: -0.3, opacity: 0 }, easing: "ease-out" },
  zoom: { pose: { scaleX: 0.6, scaleY: 0.6, opacity: 0 }, easing: "ease-out" },
  pop: { pose: { scaleX: 0.2, scaleY: 0.2, opacity: 0 }, easing: "back" },
};

/** From the preset pose toward rest by f; opacity never overshoots. */
function blendFromPreset(preset: PresetPose, f: number): Pose {
  const pose = restPose();
  for (const key of ["dx", "dy", "scaleX", "scaleY"] as const) {
    const from = preset[key];
    if (from !== undefined) pose[key] = from + (pose[key] - from) * f;
  }
  if (preset.opacity !== undefined) {
    const c = Math.min(1, Math.max(0, f));
    pose.opacity = preset.opacity + (1 - preset.opacity) * c;
  }
  return pose;
}

type EnterExit = { preset: Preset; at?: number; duration: number; easing?: Easing | undefined };

export function enterPose(enter: EnterExit, t: number, easings?: NamedEasings): Pose {
  const { pose, easing } = PRESET_POSES[enter.preset];
  const a = (t - (enter.at ?? 0)) / enter.duration;
  if (a <= 0) return blendFromPreset(pose, 0);
  if (a >= 1) return restPose();
  return blendFromPreset(pose, ease(enter.easing ?? easing, a, enter.duration, easings));
}

export function exitPose(exit: EnterExit, t: number, easings?: NamedEasings): Pose {
  const { pose } = PRESET_POSES[exit.preset];
  const a = (t - (exit.at ?? 0)) / exit.duration;
  if (a <= 0) return restPose();
  if (a >= 1) return blendFromPreset(pose, 0);
  return blendFromPreset(pose, 1 - ease(exit.easing ?? "ease-in", a, exit.duration, easings));
}

export function loopPose(loop: NonNullable<LayerAnimation["loop"]>, t: number): Pose {
  const pose = restPose();
  const n = (2 * Math.PI * t) / loop.period;
  const a = loop.amount;
  switch (loop.preset) {
    case "float":
      pose.dy = Math.sin(n) * 0.02 * a;
      break;
    case "sway":
      pose.rotation = Math.sin(n) * 12 * a;
      break;
    case "pulse":
      pose.scaleX = pose.scaleY = 1 + Math.sin(n) * 0.06 * a;
      break;
    case "spin":
      pose.rotation = (360 * t) / loop.period;
      break;
    case "bounce":
      pose.dy = -Math.abs(Math.sin(n / 2)) * 0.04 * a;
      break;
    case "wiggle":
      pose.rotation = Math.sin(4 * n) * 5 * a * (0.5 + 0.5 * Math.sin(n));
      break;
    case "breathe":
      pose.opacity = 1 - 0.5 * a * (0.5 - 0.5 * Math.cos(n));
      break;
    case "drift":
      pose.dx = Math.sin(n) * 0.025 * a;
      pose.dy = Math.cos(0.7 * n) * 0.015 * a;
      break;
  }
  return pose;
}

// Keyframe tracks -----------------------------------------------------------

type Segment<K> = { before: K; after: K; progress: number } | { at: K };

/** The keys around t and the eased progress between them. */
function segment<K extends { t: number; easing?: Keyframe["easing"] }>(
  keys: readonly K[],
  t: number,
  easings: NamedEasings,
): Segment<K> | undefined {
  if (keys.length === 0) return undefined;
  const first = keys[0]!;
  const last = keys[keys.length - 1]!;
  if (t <= first.t) return { at: first };
  if (t >= last.t) return { at: last };
  const i = keys.findIndex((k) => k.t > t);
  const before = keys[i - 1]!;
  const after = keys[i]!;
  const span = after.t - before.t;
  const progress = span === 0 ? 1 : ease(after.easing ?? "ease-in-out", (t - before.t) / span, span, easings);
  return { before, after, progress };
}

export function trackValue<K extends { t: number; easing?: Keyframe["easing"] }>(
  keys: readonly K[],
  read: (k: K) => number | undefined,
  rest: number,
  t: number,
  easings?: NamedEasings,
): number {
  const setting = keys.filter((k) => read(k) !== undefined);
  const seg = segment(setting, t, easings);
  if (!seg) return rest;
  if ("at" in seg) return read(seg.at)!;
  const a = read(seg.before)!;
  return a + (read(seg.after)! - a) * seg.progress;
}

const sortByTime = <K extends { t: number }>(keys: readonly K[]) => [...keys].sort((a, b) => a.t - b.t);

function bezierPoint(p0: number[], p1: number[], p2: number[], p3: number[], s: number): [number, number] {
  const u = 1 - s;
  const at = (i: number) => u * u * u * p0[i]! + 3 * u * u * s * p1[i]! + 3 * u * s * s * p2[i]! + s * s * s * p3[i]!;
  return [at(0), at(1)];
}

function positionAt(keys: readonly Keyframe[], t: number, easings: NamedEasings): { dx: number; dy: number; heading?: number } {
  const setting = keys.filter((k) => k.dx !== undefined || k.dy !== undefined);
  const seg = segment(setting, t, easings);
  if (!seg) return { dx: 0, dy: 0 };
  const point = (k: Keyframe) => [k.dx ?? 0, k.dy ?? 0];
  if ("at" in seg) {
    const [dx, dy] = point(seg.at);
    return { dx: dx!, dy: dy! };
  }
  const a = point(seg.before);
  const b = point(seg.after);
  const out = seg.before.out;
  const into = seg.after.in;
  if (!out && !into) {
    return {
      dx: a[0]! + (b[0]! - a[0]!) * seg.progress,
      dy: a[1]! + (b[1]! - a[1]!) * seg.progress,
      heading: Math.atan2(b[1]! - a[1]!, b[0]! - a[0]!),
    };
  }
  const c1 = [a[0]! + (out?.[0] ?? 0), a[1]! + (out?.[1] ?? 0)];
  const c2 = [b[0]! + (into?.[0] ?? 0), b[1]! + (into?.[1] ?? 0)];
  const p = seg.progress;
  const [dx, dy] = bezierPoint(a, c1, c2, b, p);
  const [x0, y0] = bezierPoint(a, c1, c2, b, p - (p >= 1 ? 0.01 : 0));
  const [x1, y1] = bezierPoint(a, c1, c2, b, Math.min(1, p + 0.01));
  return { dx, dy, heading: Math.atan2(y1 - y0, x1 - x0) };
}

export function keyframePose(keyframes: readonly Keyframe[], t: number, easings?: NamedEasings): Pose {
  const keys = sortByTime(keyframes);
  const track = (read: (k: Keyframe) => number | undefined, rest: number) => trackValue(keys, read, rest, t, easings);
  const pose = restPose();
  const scale = track((k) => k.scale, 1);
  pose.scaleX = scale * track((k) => k.scaleX, 1);
  pose.scaleY = scale * track((k) => k.scaleY, 1);
  pose.skewX = track((k) => k.skewX, 0);
  pose.rotation = track((k) => k.rotation, 0);
  pose.opacity = track((k) => k.opacity, 1);
  pose.blur = track((k) => k.blur, 0);
  pose.brightness = track((k) => k.brightness, 1);
  pose.reveal = track((k) => k.reveal, 1);
  pose.shadowOpacity = track((k) => k.shadowOpacity, 1);
  const colors = segment(keys.filter((k) => k.color !== undefined), t, easings);
  if (colors) {
    pose.color = "at" in colors ? colors.at.color! : mixOklab(colors.before.color!, colors.after.color!, colors.progress);
    pose.colorAmount = track((k) => k.colorAmount, 1);
  }
  const names = new Set(keys.flatMap((k) => Object.keys(k.uniforms ?? {})));
  for (const name of names) pose.uniforms[name] = track((k) => k.uniforms?.[name], 0);
  const position = positionAt(keys, t, easings);
  pose.dx = position.dx;
  pose.dy = position.dy;
  if (position.heading !== undefined) pose.heading = position.heading;
  return pose;
}

export function combinePoses(poses: readonly Pose[]): Pose {
  const out = restPose();
  for (const p of poses) {
    out.dx += p.dx;
    out.dy += p.dy;
    out.skewX += p.skewX;
    out.rotation += p.rotation;
    out.blur += p.blur;
    out.scaleX *= p.scaleX;
    out.scaleY *= p.scaleY;
    out.opacity *= p.opacity;
    out.brightness *= p.brightness;
    out.reveal *= p.reveal;
    out.shadowOpacity *= p.shadowOpacity;
    if (p.color !== undefined) {
      out.color = p.color;
      out.colorAmount = p.colorAmount;
    }
    Object.assign(out.uniforms, p.uniforms);
    if (p.heading !== undefined) out.heading = p.heading;
  }
  return out;
}

export function animationPose(
  animation: LayerAnimation | undefined,
  t: number,
  easings?: NamedEasings,
  options: { withoutKeyframes?: boolean } = {},
): Pose {
  if (!animation) return restPose();
  const poses: Pose[] = [];
  if (animation.enter) poses.push(enterPose(animation.enter, t, easings));
  if (animation.exit) poses.push(exitPose(animation.exit, t, easings));
  if (animation.loop) poses.push(loopPose(animation.loop, t));
  if (animation.keyframes && !options.withoutKeyframes) poses.push(keyframePose(animation.keyframes, t, easings));
  return combinePoses(poses);
}

// Camera ----------------------------------------------------------------------

export interface CameraState {
  x: number;
  y: number;
  zoom: number;
  rotation: number;
}

export function cameraAt(motion: ArtboardMotion | undefined, t: number): CameraState {
  const keys = sortByTime(motion?.camera ?? []);
  const track = (read: (k: (typeof keys)[number]) => number | undefined, rest: number) =>
    trackValue(keys, read, rest, t, motion?.easings);
  return { x: track((k) => k.x, 0), y: track((k) => k.y, 0), zoom: track((k) => k.zoom, 1), rotation: track((k) => k.rotation, 0) };
}

// Placement -------------------------------------------------------------------

type Vec = { x: number; y: number };
const rad = (deg: number) => (deg * Math.PI) / 180;
function rotate(v: Vec, deg: number): Vec {
  const c = Math.cos(rad(deg));
  const s = Math.sin(rad(deg));
  return { x: v.x * c - v.y * s, y: v.x * s + v.y * c };
}

export function boxCentre(box: Pick<Transform, "x" | "y" | "width" | "height" | "rotation">): Vec {
  const half = rotate({ x: box.width / 2, y: box.height / 2 }, box.rotation);
  return { x: box.x + half.x, y: box.y + half.y };
}

export interface Placement {
  x: number;
  y: number;
  rotation: number;
  scaleX: number;
  scaleY: number;
  skewX: number;
  opacity: number;
  blur: number;
  brightness: number;
  color?: string;
  colorAmount: number;
  reveal: number;
  revealFrom: NonNullable<LayerAnimation["revealFrom"]>;
  shadowOpacity: number;
  uniforms: Record<string, number>;
  /** Centre of the drawn box. */
  centre: Vec;
  /** The camera's zoom factor for this layer's depth. */
  zoomFactor: number;
}

const headingDegrees = (animation: LayerAnimation | undefined, pose: Pose) =>
  animation?.orientToPath && pose.heading !== undefined ? (pose.heading * 180) / Math.PI : 0;

function stillBlur(layer: Element): number {
  if (layer.type === "shape") return 0;
  return "blur" in layer && typeof layer.blur === "number" ? layer.blur : 0;
}

export function layerPlacement(layer: Element, artboard: Artboard, t: number): Placement {
  const W = artboard.width;
  const H = artboard.height;
  const easings = artboard.motion?.easings;
  const box = layer.transform;
  const depth = layer.depth ?? 1;
  const u = animationPose(layer.animation, t, easings);
  const cam = cameraAt(artboard.motion, t);

  let centre = boxCentre(box);
  centre = { x: centre.x + u.dx * W, y: centre.y + u.dy * H };
  let angle = box.rotation + u.rotation + headingDegrees(layer.animation, u);
  let scaleX = u.scaleX;
  let scaleY = u.scaleY;
  let followOpacity = 1;

  const leader = layer.animation?.follow
    ? artboard.elements.find((e) => e.id === layer.animation!.follow && e.id !== layer.id)
    : undefined;
  if (leader && !leader.animation?.follow) {
    const v = animationPose(leader.animation, t, easings);
    const e = v.rotation + headingDegrees(leader.animation, v);
    const lc = boxCentre(leader.transform);
    const local = rotate({ x: centre.x - lc.x, y: centre.y - lc.y }, -leader.transform.rotation);
    const turned = rotate({ x: local.x * v.scaleX, y: local.y * v.scaleY }, leader.transform.rotation + e);
    centre = { x: lc.x + turned.x + v.dx * W, y: lc.y + turned.y + v.dy * H };
    angle += e;
    scaleX *= v.scaleX;
    scaleY *= v.scaleY;
    followOpacity = v.opacity;
  }

  centre = { x: centre.x - cam.x * W * depth, y: centre.y - cam.y * H * depth };
  const z = 1 + (cam.zoom - 1) * Math.min(1, depth);
  const offset = rotate({ x: (centre.x - W / 2) * z, y: (centre.y - H / 2) * z }, -cam.rotation);
  centre = { x: W / 2 + offset.x, y: H / 2 + offset.y };
  angle -= cam.rotation;
  scaleX *= z;
  scaleY *= z;

  const half = rotate({ x: (box.width * scaleX) / 2, y: (box.height * scaleY) / 2 }, angle);
  return {
    x: centre.x - half.x,
    y: centre.y - half.y,
    rotation: angle,
    scaleX,
    scaleY,
    skewX: u.skewX,
    opacity: Math.min(1, Math.max(0, box.opacity * u.opacity * followOpacity)),
    blur: (u.blur + stillBlur(layer)) * Math.min(W, H),
    brightness: u.brightness,
    ...(u.color !== undefined ? { color: u.color } : {}),
    colorAmount: u.colorAmount,
    reveal: Math.min(1, Math.max(0, u.reveal)),
    revealFrom: layer.animation?.revealFrom ?? "left",
    shadowOpacity: u.shadowOpacity,
    uniforms: u.uniforms,
    centre,
    zoomFactor: z,
  };
}

// Text units ------------------------------------------------------------------

/** Unit number of each code point of the text (−1: no unit); by "char" or "word". */
export function textUnits(text: string, by: "char" | "word"): { units: number[]; count: number } {
  const units: number[] = [];
  let next = 0;
  let inWord = false;
  for (const ch of text) {
    if (/\s/.test(ch)) {
      units.push(-1);
      inWord = false;
      continue;
    }
    if (by === "char") units.push(next++);
    else {
      if (!inWord) next++;
      inWord = true;
      units.push(next - 1);
    }
  }
  return { units, count: next };
}

type TextAnimation = NonNullable<LayerAnimation["text"]>;

export function unitStart(anim: TextAnimation, index: number, count: number): number {
  let position: number;
  switch (anim.order ?? "forward") {
    case "reverse":
      position = count - 1 - index;
      break;
    case "center":
      position = Math.abs(index - (count - 1) / 2) * 2;
      break;
    case "random":
      position = mulberry32(9973 + index * 7919)() * (count - 1);
      break;
    default:
      position = index;
  }
  return position * anim.stagger + (anim.at ?? 0);
}

export function unitPose(anim: TextAnimation, index: number, count: number, t: number, easings?: NamedEasings): Pose {
  const start = unitStart(anim, index, count);
  const poses: Pose[] = [];
  if (anim.enter) poses.push(enterPose({ ...anim.enter, at: start }, t, easings));
  if (anim.keyframes) poses.push(keyframePose(anim.keyframes, t - start, easings));
  return combinePoses(poses);
}

// Editing in the animated view ----------------------------------------------

export const FRAME_RATE = 30;

/** Records a move made while the timeline stands at t as a keyframe. */
export function recordKeyframe(layer: Element, artboard: Artboard, t: number, box: Transform): LayerAnimation {
  const at = Math.round(t * FRAME_RATE) / FRAME_RATE;
  const stored = layer.transform;
  const from = boxCentre(stored);
  const to = boxCentre(box);
  const pose = animationPose(layer.animation, at, artboard.motion?.easings, { withoutKeyframes: true });
  const keys = layer.animation?.keyframes ?? [];
  const existing = keys.find((k) => Math.abs(k.t - at) <= 0.02);
  const others = keys.filter((k) => k !== existing);
  const key: Keyframe = {
    ...existing,
    t: at,
    dx: (to.x - from.x) / artboard.width - pose.dx,
    dy: (to.y - from.y) / artboard.height - pose.dy,
    rotation: box.rotation - stored.rotation - pose.rotation,
  };
  const scale = box.width / stored.width / pose.scaleX;
  if (Math.abs(scale - 1) > 0.0001 || existing?.scale !== undefined) key.scale = scale;
  const rest: Keyframe[] = others.length === 0 && at > 0.02 ? [{ t: 0, dx: 0, dy: 0, rotation: 0 }] : [];
  return { ...layer.animation, keyframes: sortByTime([...rest, ...others, key]) };
}

/** The stored box that shows as `box` at time t. */
export function storedBoxFromShown(layer: Element, artboard: Artboard, t: number, box: Transform): Transform {
  const p = layerPlacement(layer, artboard, t);
  const cam = cameraAt(artboard.motion, t);
  const shown = boxCentre(box);
  const delta = rotate({ x: (shown.x - p.centre.x) / p.zoomFactor, y: (shown.y - p.centre.y) / p.zoomFactor }, cam.rotation);
  const width = Math.max(1, box.width / p.scaleX);
  const height = Math.max(1, box.height / p.scaleY);
  const rotation = layer.transform.rotation + box.rotation - p.rotation;
  const centre = boxCentre(layer.transform);
  const moved = { x: centre.x + delta.x, y: centre.y + delta.y };
  const half = rotate({ x: width / 2, y: height / 2 }, rotation);
  return { ...layer.transform, x: moved.x - half.x, y: moved.y - half.y, width, height, rotation };
}
