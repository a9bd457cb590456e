// Posing the canvas objects of one artboard at a moment of its animation, and putting them back
// at rest. The objects keep the offsets and scales they were built with, as the export renderer's do.
import type { FabricObject } from "fabric";
import { setMediaTime } from "../artboardRenderer";
import { layerPlacement } from "../motion";
import type { Artboard } from "../../shared/design/schema";

interface Rest {
  left: number;
  top: number;
  angle: number;
  opacity: number;
  scaleX: number;
  scaleY: number;
  skewX: number;
}

type Posable = FabricObject & { elementId?: string; surfaceId?: string; rest?: Rest };

/** Poses every object of the artboard's surface at time t (the slot's origin added). */
export function poseSurface(objects: readonly FabricObject[], artboard: Artboard, origin: { x: number; y: number }, t: number): void {
  for (const object of objects as Posable[]) {
    if (object.surfaceId !== artboard.id || !object.elementId) continue;
    const layer = artboard.elements.find((e) => e.id === object.elementId);
    if (!layer) continue;
    const rest = (object.rest ??= {
      left: object.left ?? 0,
      top: object.top ?? 0,
      angle: object.angle ?? 0,
      opacity: object.opacity ?? 1,
      scaleX: object.scaleX ?? 1,
      scaleY: object.scaleY ?? 1,
      skewX: object.skewX ?? 0,
    });
    const offsetX = rest.left - origin.x - layer.transform.x;
    const offsetY = rest.top - origin.y - layer.transform.y;
    const p = layerPlacement(layer, artboard, t);
    object.set({
      left: origin.x + p.x + offsetX * p.scaleX,
      top: origin.y + p.y + offsetY * p.scaleY,
      angle: p.rotation,
      opacity: p.opacity,
      scaleX: rest.scaleX * p.scaleX,
      scaleY: rest.scaleY * p.scaleY,
      skewX: p.skewX,
    });
    setMediaTime(object, t, artboard.motion?.duration, p.uniforms);
    object.setCoords();
  }
}

/** Puts posed objects back where they were built. */
export function restSurface(objects: readonly FabricObject[], surfaceId: string): void {
  for (const object of objects as Posable[]) {
    if (object.surfaceId !== surfaceId || !object.rest) continue;
    object.set(object.rest);
    delete object.rest;
    object.setCoords();
  }
}
