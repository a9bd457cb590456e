// The designer's canvas draws each artboard's objects inside that artboard's rounded rect and lets
// them be picked only there; an object being dragged off its artboard is drawn unclipped, on top.
import { Canvas, type FabricObject, type Point } from "fabric";

export interface SurfaceClip {
  x: number;
  y: number;
  width: number;
  height: number;
  /** Corner radius in design units. */
  radius: number;
}

/** What the designer marks on its element objects. */
export type SurfaceObject = FabricObject & { surfaceId?: string; unclipped?: boolean };

/**
 * The surface an object is clipped to, or null when it is drawn freely (the shelf, an unmarked
 * object, or an object on its way to another surface).
 */
export function clipOf(object: SurfaceObject, surfaces: ReadonlyMap<string, SurfaceClip>): SurfaceClip | null {
  if (object.unclipped || !object.surfaceId) return null;
  return surfaces.get(object.surfaceId) ?? null;
}

export function insideClip(clip: SurfaceClip, x: number, y: number): boolean {
  return x >= clip.x && x <= clip.x + clip.width && y >= clip.y && y <= clip.y + clip.height;
}

/**
 * Splits objects in stacking order into runs of one surface: each run is drawn clipped to its
 * surface, objects without a surface as they are, and unclipped objects last of all.
 */
export function drawRuns(objects: readonly SurfaceObject[], surfaces: ReadonlyMap<string, SurfaceClip>): { clip: SurfaceClip | null; objects: SurfaceObject[] }[] {
  const runs: { clip: SurfaceClip | null; objects: SurfaceObject[] }[] = [];
  const last: SurfaceObject[] = [];
  for (const object of objects) {
    if (object.unclipped) {
      last.push(object);
      continue;
    }
    const clip = clipOf(object, surfaces);
    const run = runs[runs.length - 1];
    if (run && clip && run.clip === clip) run.objects.push(object);
    else runs.push({ clip, objects: [object] });
  }
  if (last.length > 0) runs.push({ clip: null, objects: last });
  return runs;
}

export class SurfaceCanvas extends Canvas {
  /** The artboards' rects in design units, by surface id. */
  surfaces: ReadonlyMap<string, SurfaceClip> = new Map();

  override _renderObjects(ctx: CanvasRenderingContext2D, objects: FabricObject[]): void {
    for (const run of drawRuns(objects, this.surfaces)) {
      if (!run.clip) {
        for (const object of run.objects) object.render(ctx);
        continue;
      }
      const { x, y, width, height, radius } = run.clip;
      ctx.save();
      ctx.beginPath();
      ctx.roundRect(x, y, width, height, Math.min(radius, width / 2, height / 2));
      ctx.clip();
      for (const object of run.objects) object.render(ctx);
      ctx.restore();
    }
  }

  override _checkTarget(obj: FabricObject, pointer: Point): boolean {
    const clip = clipOf(obj as SurfaceObject, this.surfaces);
    if (clip && !insideClip(clip, pointer.x, pointer.y)) return false;
    return super._checkTarget(obj, pointer);
  }
}
