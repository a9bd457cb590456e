import { Rect } from "fabric";
import { describe, expect, it } from "vitest";
import type { Element } from "../../shared/design/schema";
import { artboard, imageLayer } from "../../shared/design/testFixtures";
import { poseSurface, restSurface } from "./canvasPose";

describe("posing canvas objects", () => {
  const layer = { ...imageLayer("e1", "x"), animation: { keyframes: [{ t: 0, dx: 0, opacity: 1 }, { t: 1, dx: 0.5, opacity: 0.5 }] } } as Element;
  const board = { ...artboard("a1", "One", [layer]), motion: { duration: 2 } };
  const origin = { x: 1000, y: 500 };
  const built = () => {
    const object = new Rect({ left: origin.x + 10, top: origin.y + 20, width: 300, height: 100, originX: "left", originY: "top" });
    return Object.assign(object, { elementId: "e1", surfaceId: "a1" });
  };

  it("moves an artboard's objects to their pose and back to rest", () => {
    const object = built();
    const other = Object.assign(built(), { surfaceId: "a2" });
    poseSurface([object, other], board, origin, 1);
    expect(object.left).toBeCloseTo(origin.x + 10 + 0.5 * 1290);
    expect(object.opacity).toBeCloseTo(0.5);
    expect(other.left).toBe(origin.x + 10);
    poseSurface([object], board, origin, 0);
    expect(object.left).toBeCloseTo(origin.x + 10);
    poseSurface([object], board, origin, 1);
    restSurface([object], "a1");
    expect([object.left, object.top, object.opacity]).toEqual([origin.x + 10, origin.y + 20, 1]);
  });
});
