import { describe, expect, it } from "vitest";
import { ARTBOARD_CHANGED, checkGeneratedAspect, checkStillCurrent, outputSize } from "./aiImage";

describe("AI picture checks", () => {
  it("asks for the nearest 16-multiple size within range", () => {
    const size = outputSize(1290, 2796);
    expect(size.width % 16).toBe(0);
    expect(size.height % 16).toBe(0);
    expect(size.width * size.height).toBeLessThanOrEqual(8_300_000);
    expect(Math.abs(size.width / size.height - 1290 / 2796) / (1290 / 2796)).toBeLessThan(0.01);
    expect(outputSize(3840, 1280).text).toMatch(/^\d+x\d+$/);
  });

  it.each([
    [4000, 1000, "gpt-image-2 cannot render a 4000×1000 image"],
    [0, 10, "An output size needs a positive width and height"],
  ])("refuses %i × %i", (w, h, message) => {
    expect(() => outputSize(w, h)).toThrow(message);
  });

  it("refuses a picture 3 % off the artboard's ratio and takes one 1 % off", () => {
    expect(() => checkGeneratedAspect({ width: 1030, height: 1000 }, { width: 1000, height: 1000 })).toThrow(
      "OpenAI returned 1030×1000, which does not match the requested 1000×1000 aspect ratio",
    );
    expect(() => checkGeneratedAspect({ width: 1010, height: 1000 }, { width: 1000, height: 1000 })).not.toThrow();
  });

  it("refuses a result for an artboard whose revision changed or that is gone", () => {
    expect(() => checkStillCurrent([{ id: "a", revision: 4 }], { artboardId: "a", revision: 3 })).toThrow(ARTBOARD_CHANGED);
    expect(() => checkStillCurrent([], { artboardId: "a", revision: 3 })).toThrow(ARTBOARD_CHANGED);
    expect(() => checkStillCurrent([{ id: "a", revision: 3 }], { artboardId: "a", revision: 3 })).not.toThrow();
  });
});
