import { describe, expect, it } from "vitest";
import { sceneLayout, textInLanguage, unstyledTextArea, wrapLines } from "./sceneLayers";
import { DEFAULT_SCENE_STYLE } from "./videoDocument";

describe("scene layout", () => {
  it.each([
    ["split", 1000, 2000, { x: 80, y: 720, width: 840, height: 1140, radius: 25 }, { x: 70, y: 160, width: 860, height: 500 }],
    ["split", 2000, 1000, { x: 1040, y: 80, width: 860, height: 840, radius: 50 }, { x: 120, y: 200, width: 800, height: 600 }],
    ["card", 1000, 1000, { x: 0, y: 0, width: 1000, height: 1000, radius: 0 }, { x: 100, y: 300, width: 800, height: 500 }],
  ] as const)("places media and text for layout %s at %i × %i", (layout, W, H, media, text) => {
    const result = sceneLayout({ ...DEFAULT_SCENE_STYLE, layout }, W, H);
    expect(result.mediaBox).toEqual(media);
    for (const key of ["x", "y", "width", "height"] as const) expect(result.textBox[key]).toBeCloseTo(text[key]);
  });

  it("puts the device's screen as the media box and moves text to the bottom", () => {
    const result = sceneLayout({ ...DEFAULT_SCENE_STYLE, frame: "unknown", textPosition: "bottom" }, 886, 1920);
    expect(result.device?.frameId).toBe("builtin:iphone-frame");
    expect(result.device!.box.y).toBeCloseTo(0.33 * 1920);
    expect(result.mediaBox.width).toBeCloseTo(result.device!.box.width * (790 / 878));
    expect(result.textBox.y + result.textBox.height).toBeCloseTo(0.92 * 1920);
  });

  it("wraps greedily by words and keeps long words on their own line", () => {
    const measure = (s: string) => s.length * 10;
    expect(wrapLines("one two three\nfour", 80, measure)).toEqual(["one two", "three", "four"]);
    expect(wrapLines("extraordinarily short", 50, measure)).toEqual(["extraordinarily", "short"]);
  });

  it("falls back to the primary language's text and picks the unstyled text area", () => {
    expect(textInLanguage({ en: "Hi" }, "de", "en")).toBe("Hi");
    expect(textInLanguage(undefined, "de", "en")).toBe("");
    expect(unstyledTextArea({ purpose: "preview" }, 886, 1920)).toBeUndefined();
    expect(unstyledTextArea({ store: "play", purpose: "header" }, 3840, 1646)).toBeUndefined();
    expect(unstyledTextArea({ purpose: "search" }, 5244, 2950)?.x).toBeCloseTo(1921);
    expect(unstyledTextArea({ purpose: "header" }, 3840, 1646)?.x).toBeCloseTo(1097);
  });
});
