import { describe, expect, it } from "vitest";
import { fitInside, musicVolumeAt, previewSize } from "./previewMath";
import { film, scene } from "./testFixtures";
import { nextPreviewTime, previewKey } from "./VideoPreview";

describe("preview", () => {
  it.each([
    [1920, 1080, 720, 405],
    [886, 1920, 332, 720],
    [640, 360, 640, 360],
  ])("%i × %i previews at %i × %i", (w, h, pw, ph) => {
    expect(previewSize(w, h)).toEqual({ width: pw, height: ph });
  });

  it.each([
    [{ width: 886, height: 490 }, 1920 / 1080, { width: 871, height: 490 }],
    [{ width: 886, height: 490 }, 1080 / 1920, { width: 275, height: 490 }],
    [{ width: 300, height: 900 }, 1920 / 1080, { width: 300, height: 168 }],
    [{ width: 0, height: 490 }, 1, { width: 0, height: 0 }],
  ])("fits the picture into %o at ratio %f as %o", (room, ratio, size) => {
    expect(fitInside(room, ratio)).toEqual(size);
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

describe("preview frame times", () => {
  it.each([
    ["takes a moved playhead", { editorTime: 4, lastDrawn: 1, playing: false, elapsed: 0.03 }, 4],
    ["keeps its own clock within 0.05 s", { editorTime: 1.04, lastDrawn: 1, playing: true, elapsed: 0.03 }, 1.03],
    ["advances at most 0.1 s a frame", { editorTime: 1, lastDrawn: 1, playing: true, elapsed: 0.5 }, 1.1],
    ["stops at the end", { editorTime: 9.95, lastDrawn: 9.95, playing: true, elapsed: 0.1 }, 10],
  ])("%s", (_, state, time) => {
    expect(nextPreviewTime({ ...state, total: 10 })).toBeCloseTo(time);
  });

  it("restarts for a new media address but not for unrelated media", () => {
    const doc = film([scene("a")]);
    const key = previewKey(doc, "en-US", "en-US", { "m-a": "https://x/1" });
    expect(previewKey(doc, "en-US", "en-US", { "m-a": "https://x/1", other: "https://x/9" })).toBe(key);
    expect(previewKey(doc, "en-US", "en-US", { "m-a": "https://x/2" })).not.toBe(key);
  });
});
