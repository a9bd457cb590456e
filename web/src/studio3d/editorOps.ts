// The editor's document operations: every one answers a new scene and leaves its input alone.
import { catalogueEntry, CATALOGUE } from "./catalogue";
import {
  deviceFraming,
  duplicateObject,
  MAX_LIGHTS,
  MAX_OBJECTS,
  newLight,
  newText,
  type LightType,
  type ModelObject,
  type SceneDocument,
  type SceneObject,
  type Vec3,
} from "./sceneDocument";
import { fitNewText } from "./viewport/viewportMath";

export function addObject(scene: SceneDocument, object: SceneObject): SceneDocument {
  if (scene.objects.length >= MAX_OBJECTS) return scene;
  return { ...scene, objects: [...scene.objects, object] };
}

export function addLight(scene: SceneDocument, type: LightType): SceneDocument {
  if (scene.lights.length >= MAX_LIGHTS) return scene;
  const names: Record<LightType, string> = {
    directional: "Directional light",
    ambient: "Ambient light",
    point: "Point light",
    spot: "Spot light",
    "rect-area": "Rectangular area light",
  };
  return { ...scene, lights: [...scene.lights, newLight(type, names[type])] };
}

/** A new text fitted to the output when the camera is a perspective one. */
export function fittedText(scene: SceneDocument, kind: "text-flat" | "text-extruded"): SceneObject {
  const text = newText(kind);
  const fit = fitNewText(scene.camera, scene.outputProfile, text.text, text.size);
  if (!fit) return text;
  return { ...text, size: fit.size, transform: { ...text.transform, position: fit.position } };
}

export function duplicateInScene(scene: SceneDocument, id: string): SceneDocument {
  const object = scene.objects.find((o) => o.id === id);
  return object ? addObject(scene, duplicateObject(object)) : scene;
}

export function updateObject(scene: SceneDocument, id: string, change: (o: SceneObject) => SceneObject): SceneDocument {
  return { ...scene, objects: scene.objects.map((o) => (o.id === id ? change(o) : o)) };
}

export function removeObject(scene: SceneDocument, id: string): SceneDocument {
  return { ...scene, objects: scene.objects.filter((o) => o.id !== id) };
}

const CATALOGUE_NAMES = new Set(CATALOGUE.map((e) => e.name));

/** Changes a model's device; the only object also brings the new device's camera and floor. */
export function changeDevice(scene: SceneDocument, id: string, catalogId: ModelObject["catalogId"]): SceneDocument {
  const model = scene.objects.find((o) => o.id === id);
  if (!model || model.type !== "model") return scene;
  const next: ModelObject = { ...model, catalogId, materialOverrides: undefined };
  delete next.materialOverrides;
  if (CATALOGUE_NAMES.has(model.name)) next.name = catalogueEntry(catalogId).name;
  let result = updateObject(scene, id, () => next);
  const before = deviceFraming(model.catalogId);
  const after = deviceFraming(catalogId);
  if (scene.objects.length === 1 && before.floorY !== after.floorY) {
    const camera = scene.camera.type === "perspective" ? { ...scene.camera, position: after.position, target: after.target, fov: after.fov } : { ...scene.camera, position: after.position, target: after.target };
    result = { ...result, camera, stage: { ...result.stage, positionY: after.floorY } };
  }
  return result;
}

/** The camera target moves to the object and the camera keeps its offset (or (0, 0, 10) when shorter than 0.1). */
export function frameInCamera(scene: SceneDocument, id: string): SceneDocument {
  const object = scene.objects.find((o) => o.id === id);
  if (!object) return scene;
  const { position, target } = scene.camera;
  let offset: Vec3 = [position[0] - target[0], position[1] - target[1], position[2] - target[2]];
  if (Math.hypot(...offset) < 0.1) offset = [0, 0, 10];
  const t = object.transform.position;
  return { ...scene, camera: { ...scene.camera, target: [...t], position: [t[0] + offset[0], t[1] + offset[1], t[2] + offset[2]] } };
}

/** Edits one axis of a vector; linked edits scale all three (or set them all when the old value was 0). */
export function editVector(values: Vec3, axis: 0 | 1 | 2, value: number, linked: boolean): Vec3 | null {
  if (!linked) {
    const next: Vec3 = [...values];
    next[axis] = value;
    return next;
  }
  const old = values[axis];
  if (Math.abs(old) <= 0.000001) return [value, value, value];
  const ratio = value / old;
  const next = values.map((v) => v * ratio) as Vec3;
  return next.every(Number.isFinite) ? next : null;
}

/** Proportional scale through a handle: the axis ratio farthest from 1 scales all three. */
export function proportionalScale(start: Vec3, current: Vec3): Vec3 {
  const ratios = current.map((v, i) => (Math.abs(start[i]!) <= 0.000001 ? 1 : v / start[i]!));
  const ratio = ratios.reduce((best, r) => (Math.abs(r - 1) > Math.abs(best - 1) ? r : best), 1);
  return start.map((v) => v * ratio) as Vec3;
}

/** Scale of a pivot-handle drag: all axes, or only the object's own axis closest to the handle's. */
export function pivotScale(start: Vec3, factor: number, proportional: boolean, closestAxis: 0 | 1 | 2, snap: boolean): Vec3 | null {
  if (!Number.isFinite(factor) || factor <= 0) return null;
  const adjust = (v: number) => Math.max(0.01, snap ? Math.round(v / 0.1) * 0.1 : v);
  if (proportional) return start.map((v) => adjust(v * factor)) as Vec3;
  const next: Vec3 = [...start];
  next[closestAxis] = adjust(start[closestAxis] * factor);
  return next;
}

/** The camera of the first model object's device, or of the iPhone 15 without one. */
export function resetCamera(scene: SceneDocument): SceneDocument {
  const model = scene.objects.find((o) => o.type === "model") as ModelObject | undefined;
  const f = deviceFraming(model?.catalogId ?? "iphone-15");
  const camera = scene.camera.type === "perspective" ? { ...scene.camera, position: f.position, target: f.target, fov: f.fov } : { ...scene.camera, position: f.position, target: f.target, zoom: 1 };
  return { ...scene, camera };
}

/** Times of graphics-context losses in the last 30 s; more than two give up until reloaded. */
export function contextLossOutcome(times: number[], now: number): { times: number[]; giveUp: boolean } {
  const recent = [...times.filter((t) => now - t < 30_000), now];
  return { times: recent, giveUp: recent.length > 2 };
}
