import { describe, expect, it } from "vitest";
import type { Element } from "../../shared/design/schema";
import { artboard, frameLayer, imageLayer } from "../../shared/design/testFixtures";
import { mockupAt, sceneDrop } from "./assetDrops";

const frame = (id: string, rotation: number, hidden = false): Element =>
  frameLayer(id, { transform: { x: 100, y: 100, width: 200, height: 400, rotation, opacity: 1 }, hidden });

describe("asset drops", () => {
  const slots = [
    { id: "a1", x: 10, y: 10, width: 100, height: 200 },
    { id: "a2", x: 120, y: 10, width: 100, height: 200 },
  ];

  it("lands in the slot under the point, else on the shelf at the scene point", () => {
    expect(sceneDrop({ x: 130, y: 60 }, slots)).toEqual({ surfaceId: "a2", local: { x: 10, y: 50 } });
    expect(sceneDrop({ x: 115, y: 60 }, slots)).toEqual({ surfaceId: "shelf", local: { x: 115, y: 60 } });
  });

  it("finds the topmost visible mockup whose turned box holds the point", () => {
    const board = artboard("a1", "One", [frame("under", 0), imageLayer("pic", "x"), frame("over", 0), frame("hidden", 0, true)]);
    expect(mockupAt(board, { x: 150, y: 150 })?.id).toBe("over");
    expect(mockupAt(board, { x: 50, y: 50 })).toBeUndefined();
    // Turned 90° clockwise about its top-left corner, the box lies left of x = 100.
    const turned = artboard("a1", "One", [frame("turned", 90)]);
    expect(mockupAt(turned, { x: 50, y: 150 })?.id).toBe("turned");
    expect(mockupAt(turned, { x: 150, y: 150 })).toBeUndefined();
  });
});
