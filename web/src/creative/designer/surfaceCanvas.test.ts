import { describe, expect, it } from "vitest";
import { drawRuns, type SurfaceClip, type SurfaceObject } from "./surfaceCanvas";

describe("drawing by surface", () => {
  const one: SurfaceClip = { x: 0, y: 0, width: 100, height: 100, radius: 8 };
  const two: SurfaceClip = { x: 200, y: 0, width: 100, height: 100, radius: 8 };
  const surfaces = new Map([
    ["one", one],
    ["two", two],
  ]);
  const object = (name: string, surfaceId?: string, unclipped = false) => ({ name, surfaceId, unclipped }) as unknown as SurfaceObject & { name: string };

  it("clips consecutive objects of one surface together and draws the shelf, unmarked and leaving objects freely, the leaving ones last", () => {
    const stack = [object("bg"), object("a", "one"), object("b", "one"), object("leaving", "one", true), object("c", "two"), object("d", "one"), object("loose", "shelf")];
    const runs = drawRuns(stack, surfaces).map((r) => [r.clip, r.objects.map((o) => (o as unknown as { name: string }).name)]);
    expect(runs).toEqual([
      [null, ["bg"]],
      [one, ["a", "b"]],
      [two, ["c"]],
      [one, ["d"]],
      [null, ["loose"]],
      [null, ["leaving"]],
    ]);
  });
});
