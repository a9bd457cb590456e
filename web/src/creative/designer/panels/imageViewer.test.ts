import { describe, expect, it } from "vitest";
import { clampIndex, zoomIn, zoomOut } from "./imageViewer";

describe("image viewer zoom", () => {
  it.each([
    ["fit", 1.5, 0.75],
    [0.25, 0.5, 0.25],
    [4, 4, 3],
    [1.2, 1.5, 1],
  ] as const)("from %s zooms in to %s and out to %s", (from, up, down) => {
    expect(zoomIn(from)).toBe(up);
    expect(zoomOut(from)).toBe(down);
  });

  it("keeps the position within the items and closes when none are left", () => {
    expect(clampIndex(5, 3)).toBe(2);
    expect(clampIndex(1, 0)).toBeNull();
  });
});
