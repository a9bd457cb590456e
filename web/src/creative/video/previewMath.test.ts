import { describe, expect, it } from "vitest";
import { musicVolumeAt, previewSize } from "./previewMath";

describe("preview", () => {
  it.each([
    [1920, 1080, 720, 405],
    [886, 1920, 332, 720],
    [640, 360, 640, 360],
  ])("%i × %i previews at %i × %i", (w, h, pw, ph) => {
    expect(previewSize(w, h)).toEqual({ width: pw, height: ph });
  });

  const music = { assetId: "m", volume: 0.3, fadeIn: 0.5, fadeOut: 2 };
  it.each([
    [0.15, 30, undefined, 0.09],
    [10, 30, undefined, 0.3],
    [29, 30, undefined, 0.15],
    [9, 30, 10, 0.15],
    [12, 30, 10, 0],
  ])("at %f s of %f (audio %s s) plays at %f", (time, total, audio, level) => {
    expect(musicVolumeAt(music, time, total, audio)).toBeCloseTo(level);
  });
});
