// Edits of an element's animation and an artboard's camera from the inspector.
import type { ArtboardMotion, Element, Keyframe, LayerAnimation } from "../../../shared/design/schema";
import { addKeyAt } from "../animation";

type EnterExit = NonNullable<LayerAnimation["enter"]>;
type Loop = NonNullable<LayerAnimation["loop"]>;
type CameraKey = NonNullable<ArtboardMotion["camera"]>[number];

const isEmpty = (value: unknown) =>
  value === undefined || (Array.isArray(value) && value.length === 0) || (typeof value === "object" && value !== null && !Array.isArray(value) && Object.keys(value).length === 0);

/** Sets the element's animation, dropping keys that became empty, and the animation when none is left. */
export function withAnimation(element: Element, animation: LayerAnimation): Element {
  const kept = Object.fromEntries(Object.entries(animation).filter(([, v]) => !isEmpty(v))) as LayerAnimation;
  const next = { ...element };
  if (Object.keys(kept).length === 0) delete next.animation;
  else next.animation = kept;
  return next;
}

/** A new entrance keeps the timing it had, else starts at 0 for 0.6 s. */
export function chooseEnter(animation: LayerAnimation, preset: EnterExit["preset"] | null): LayerAnimation {
  if (!preset) return { ...animation, enter: undefined };
  const old = animation.enter;
  return { ...animation, enter: { ...old, preset, at: old?.at ?? 0, duration: old?.duration ?? 0.6 } };
}

/** A new exit keeps its timing, else ends with the artboard: at max(0, duration − 0.6) for 0.6 s. */
export function chooseExit(animation: LayerAnimation, preset: EnterExit["preset"] | null, artboardDuration: number): LayerAnimation {
  if (!preset) return { ...animation, exit: undefined };
  const old = animation.exit;
  return { ...animation, exit: { ...old, preset, at: old?.at ?? Math.max(0, artboardDuration - 0.6), duration: old?.duration ?? 0.6 } };
}

export function chooseLoop(animation: LayerAnimation, preset: Loop["preset"] | null): LayerAnimation {
  if (!preset) return { ...animation, loop: undefined };
  return { ...animation, loop: { period: animation.loop?.period ?? 3, amount: animation.loop?.amount ?? 0.6, preset } };
}

export const addElementKey = (keys: readonly Keyframe[], time: number) => addKeyAt(keys, time, (t) => ({ t }), true);
export const addCameraKey = (keys: readonly CameraKey[], time: number) => addKeyAt(keys, time, (t) => ({ t, zoom: 1 }), false);

/** Changes one key's fields; undefined removes a field. Keys stay in time order. */
export function changeKey<K extends { t: number }>(keys: readonly K[], index: number, patch: Partial<K>): { keys: K[]; index: number } {
  const changed = { ...keys[index]!, ...patch };
  for (const [k, v] of Object.entries(patch)) if (v === undefined) delete (changed as Record<string, unknown>)[k];
  const next = keys.map((k, i) => (i === index ? changed : k));
  const sorted = [...next].sort((a, b) => a.t - b.t);
  return { keys: sorted, index: sorted.indexOf(changed) };
}

/** The motion with a camera list; an empty list removes `camera`. */
export function withCamera(motion: ArtboardMotion, camera: CameraKey[]): ArtboardMotion {
  const next = { ...motion };
  if (camera.length === 0) delete next.camera;
  else next.camera = camera;
  return next;
}
