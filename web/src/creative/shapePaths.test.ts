import { describe, expect, it } from "vitest";
import { arrowGeometry, blobPoints, burstPoints, fnv1a, gridLines } from "./shapePaths";

describe("shape outlines", () => {
  it("seeds blobs by the layer id", () => {
    expect(fnv1a("a")).toBe(0xe40c292c);
    expect(blobPoints("layer-1", 6, 100, 100)).toEqual(blobPoints("layer-1", 6, 100, 100));
    expect(blobPoints("layer-1", 6, 100, 100)).not.toEqual(blobPoints("layer-2", 6, 100, 100));
    for (const [x, y] of blobPoints("layer-1", 8, 100, 100)) {
      const r = Math.hypot(x - 50, y - 50) / 50;
      expect(r).toBeGreaterThanOrEqual(0.68 - 1e-9);
      expect(r).toBeLessThanOrEqual(0.92 + 1e-9);
    }
  });

  it("starts a burst straight up and alternates radii", () => {
    const points = burstPoints(4, 100, 100);
    expect(points).toHaveLength(8);
    expect(points[0]![0]).toBeCloseTo(50);
    expect(points[0]![1]).toBeCloseTo(0);
    expect(Math.hypot(points[1]![0] - 50, points[1]![1] - 50)).toBeCloseTo(31);
  });

  it("bends the arrow's shaft upward with its bend", () => {
    const straight = arrowGeometry(200, 100, 4, 0);
    const bent = arrowGeometry(200, 100, 4, 1);
    expect(straight.control[1]).toBeCloseTo(straight.start[1]);
    expect(bent.control[1]).toBeLessThan(straight.control[1]);
    expect(bent.tip).toEqual([197, straight.start[1]]);
  });

  it("spaces grid lines from the centre outward", () => {
    expect(gridLines(100, 40)).toEqual([10, 50, 90]);
    expect(gridLines(10, 1)).toEqual([1, 3, 5, 7, 9]);
  });
});
