import { describe, expect, it } from "vitest";
import { run, textLayer } from "../../shared/design/testFixtures";
import { snapBox, snapThreshold, textsOutside } from "./guides";

describe("guides", () => {
  const surface = { x: 0, y: 0, width: 1000, height: 1000 };
  const other = { x: 500, y: 400, width: 100, height: 100 };

  it.each([1, 2])("snaps boxes 5 screen px apart together at zoom %i", (zoom) => {
    const scale = 0.25;
    const gap = 5 / (scale * zoom);
    const box = { x: 600 + gap, y: 700, width: 100, height: 50 };
    const snapped = snapBox(box, surface, [other], snapThreshold(scale, zoom));
    expect(snapped.dx).toBeCloseTo(-gap);
    expect(snapped.guideX).toBe(600);
  });

  it("names the other artboard a winning candidate came from", () => {
    const neighbour = { x: 2000, y: 0, width: 1000, height: 1000 };
    const shifted = { ...other, x: 300, source: neighbour };
    const snapped = snapBox({ x: 302, y: 403, width: 50, height: 20 }, surface, [shifted], 4);
    expect(snapped).toMatchObject({ dx: -2, guideX: 300, sourceX: neighbour, dy: -3, guideY: 400, sourceY: neighbour });
    expect(snapBox({ x: 2, y: 700, width: 50, height: 20 }, surface, [shifted], 4)).toMatchObject({ guideX: 0, sourceX: null });
  });

  it("leaves a box 7 screen px away alone", () => {
    const box = { x: 600 + 7 / 0.25, y: 720, width: 100, height: 50 };
    expect(snapBox(box, surface, [other], snapThreshold(0.25, 1))).toMatchObject({ dx: 0, guideX: null });
  });

  it.each([
    [2, 1],
    [1, 0],
  ])("counts a text %i px outside the safe area: %i", (outside, count) => {
    const area = { x: 100, y: 100, width: 800, height: 400 };
    const text = textLayer([run("Hi")], { transform: { x: 100 - outside, y: 200, width: 300, height: 100, rotation: 0, opacity: 1 } });
    expect(textsOutside([text], area)).toHaveLength(count);
  });
});
