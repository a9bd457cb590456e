import { describe, expect, it } from "vitest";
import { targetOrFallback } from "../shared/design/targets";
import { coverPlacement, frameChoices, frameOrFallback, screenBox } from "./frames";

const target = (id: string) => targetOrFallback(id);

describe("device frames", () => {
  it("offers the default frame first, then its group in catalogue order", () => {
    const ids = (t: string) => frameChoices(target(t)).map((f) => f.id);
    expect(ids("iphone-69-portrait")).toEqual([
      "builtin:iphone-frame",
      "builtin:iphone-18-pro-black",
      "builtin:iphone-18-pro-silver",
      "builtin:iphone-18-pro-glacier",
      "builtin:iphone-18-pro-burgundy",
      "builtin:iphone-duo-folded-night",
      "builtin:iphone-duo-folded-white",
      "builtin:iphone-duo-open-night",
      "builtin:iphone-duo-open-white",
    ]);
    expect(ids("watch-ultra")).toEqual([]);
    expect(ids("windows-16-9")).toEqual(["builtin:laptop", "builtin:windows-window"]);
    expect(ids("mac-16-10")).toEqual([
      "builtin:macbook-pro-black",
      "builtin:macbook-pro-silver",
      "builtin:macos-window",
      "builtin:laptop",
    ]);
  });

  it("places the screen box from the pixel rectangle", () => {
    const frame = frameOrFallback("unknown");
    expect(frame.id).toBe("builtin:iphone-frame");
    const box = screenBox(frame, 878, 1784);
    expect(box.x).toBeCloseTo(44);
    expect(box.y).toBeCloseTo(38);
    expect(box.width).toBeCloseTo(790);
    expect(box.height).toBeCloseTo(1708);
    expect(box.radius).toBeCloseTo(0.105 * 878);
  });

  it("covers a box with the centred part of a picture", () => {
    expect(coverPlacement(200, 100, { width: 100, height: 100 })).toEqual({
      scale: 1,
      source: { x: 50, y: 0, width: 100, height: 100 },
    });
    expect(coverPlacement(0, 0, { width: 10, height: 10 }).scale).toBe(10);
  });
});
