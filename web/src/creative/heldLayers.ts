// Dragging an object repaints the canvas on every pointer move. Its off-screen layers (the
// faded picture layer, the blurred copy of what lies under a backdrop) are kept as they are
// until the drag ends, so a move costs a draw rather than a re-blur per frame.
import type { FabricObject } from "fabric";

/** Objects with off-screen layers that a drag may hold; `heldParts` are drawn inside them. */
export interface HoldsLayers {
  layersHeld: boolean;
  heldParts?: FabricObject[];
}

/** Marks objects (and what they hold or group) as being moved, or no longer. */
export function holdLayers(objects: readonly FabricObject[], held: boolean): void {
  for (const object of objects) {
    const holder = object as FabricObject & Partial<HoldsLayers>;
    if (holder.layersHeld !== undefined) holder.layersHeld = held;
    if (holder.heldParts) holdLayers(holder.heldParts, held);
    const group = object as FabricObject & { getObjects?: () => FabricObject[] };
    if (typeof group.getObjects === "function") holdLayers(group.getObjects(), held);
  }
}

/** A copy of the canvas under a box, blurred, with the transform it was taken at. */
export interface BackdropCopy {
  picture: HTMLCanvasElement;
  x: number;
  y: number;
  taken: DOMMatrix;
}

/** Draws a kept backdrop copy where it belongs with the object's transform now (moved along). */
export function drawKeptBackdrop(ctx: CanvasRenderingContext2D, outline: Path2D, copy: BackdropCopy): void {
  ctx.save();
  ctx.clip(outline);
  const now = ctx.getTransform();
  ctx.setTransform(sameMatrix(now, copy.taken) ? new DOMMatrix() : now.multiply(copy.taken.inverse()));
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = "source-over";
  ctx.drawImage(copy.picture, copy.x, copy.y);
  ctx.restore();
}

const sameMatrix = (a: DOMMatrix, b: DOMMatrix) => a.a === b.a && a.b === b.b && a.c === b.c && a.d === b.d && a.e === b.e && a.f === b.f;
