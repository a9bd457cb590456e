// Where an asset dropped on the canvas area lands: the scene point, its surface, and a device
// mockup under it that takes the picture as its screenshot.
import type { Artboard, Element } from "../../shared/design/schema";
import type { Slot, Viewport } from "./layout";
import { SHELF_SURFACE } from "./saving";

export interface DropPoint {
  surfaceId: string;
  /** The point in the surface's own coordinates ((0, 0) origin for the shelf). */
  local: { x: number; y: number };
}

/** The drop point of a client position over the canvas area; null off the area or over the assets panel. */
export function dropPoint(area: HTMLElement, clientX: number, clientY: number, viewport: Viewport, scale: number, slots: readonly Slot[]): DropPoint | null {
  const rect = area.getBoundingClientRect();
  if (clientX < rect.left || clientX > rect.right || clientY < rect.top || clientY > rect.bottom) return null;
  const under = area.ownerDocument.elementFromPoint(clientX, clientY);
  if (under?.closest("[data-asset-library]")) return null;
  const k = scale * viewport.zoom;
  return sceneDrop({ x: (clientX - rect.left - viewport.x) / k, y: (clientY - rect.top - viewport.y) / k }, slots);
}

export function sceneDrop(scene: { x: number; y: number }, slots: readonly Slot[]): DropPoint {
  const slot = slots.find((s) => scene.x >= s.x && scene.x <= s.x + s.width && scene.y >= s.y && scene.y <= s.y + s.height);
  return slot ? { surfaceId: slot.id, local: { x: scene.x - slot.x, y: scene.y - slot.y } } : { surfaceId: SHELF_SURFACE, local: scene };
}

/** Whether a point lies in an element's box turned about its top-left corner. */
export function boxContains(element: Element, point: { x: number; y: number }): boolean {
  const { x, y, width, height, rotation } = element.transform;
  const rad = (rotation * Math.PI) / 180;
  const [dx, dy] = [point.x - x, point.y - y];
  const lx = dx * Math.cos(rad) + dy * Math.sin(rad);
  const ly = -dx * Math.sin(rad) + dy * Math.cos(rad);
  return lx >= 0 && lx <= width && ly >= 0 && ly <= height;
}

/** The topmost visible device frame or 3D element under a point of an artboard. */
export function mockupAt(artboard: Artboard, point: { x: number; y: number }): Element | undefined {
  return [...artboard.elements].reverse().find((e) => !e.hidden && (e.type === "deviceFrame" || e.type === "scene3d") && boxContains(e, point));
}
