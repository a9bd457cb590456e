import { describe, expect, it } from "vitest";
import { fallbackSteps } from "./blur";
import { aiCompositeIndex, aiPaintedLayers, layerAssetKey } from "./layerKeys";
import { pictureLevel } from "./pictureLevels";
import { frameSize, recordingTime, seekTarget } from "./recordings";
import type { FabricObject } from "fabric";
import { settleAll } from "./artboardRenderer";
import { screenDensity } from "./screenRasters";
import { isNeutral, NEUTRAL_EFFECT, revealShape } from "./postEffects";
import type { Element } from "../shared/design/schema";
import { opaqueBounds } from "./snapshot";
import { run, textLayer } from "../shared/design/testFixtures";

const box = { x: 0, y: 0, width: 100, height: 100, rotation: 0, opacity: 1 };
const base = { name: "L", transform: box, locked: false, hidden: false };

describe("pre-halved picture levels", () => {
  it.each([
    [0.5, 1000, 0], // half size is drawn from the picture itself
    [0.49, 1000, 1],
    [0.1, 1000, 3],
    [0.01, 1000, 4], // limited by the shorter side: 1000 / 16 = 62.5 ≥ 32, / 32 < 32
    [0.1, 40, 0],
    [0, 1000, 0],
  ])("scale %d of a picture with shorter side %d uses level %d", (scale, side, level) => {
    expect(pictureLevel(scale, side)).toBe(level);
  });
});

describe("fallback blur steps", () => {
  it.each([
    [0, 1],
    [3, 2],
    [8, 3],
    [1e6, 8],
  ])("radius %d halves %d times", (radius, steps) => expect(fallbackSteps(radius)).toBe(steps));
});

describe("post effects", () => {
  it("is neutral only within the thresholds", () => {
    expect(isNeutral(NEUTRAL_EFFECT)).toBe(true);
    expect(isNeutral({ ...NEUTRAL_EFFECT, blur: 0.049, brightness: 1.0009, reveal: 0.999, color: "#f00", colorAmount: 0 })).toBe(true);
    for (const change of [{ blur: 0.05 }, { brightness: 0.99 }, { reveal: 0.99 }, { color: "#f00", colorAmount: 0.1 }]) {
      expect(isNeutral({ ...NEUTRAL_EFFECT, ...change })).toBe(false);
    }
  });

  const corners = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 50 }, { x: 0, y: 50 }] as const;
  it.each([
    ["left", [[0, 0], [25, 0], [25, 50], [0, 50]]],
    ["right", [[75, 0], [100, 0], [100, 50], [75, 50]]],
    ["top", [[0, 0], [100, 0], [100, 12.5], [0, 12.5]]],
    ["bottom", [[0, 37.5], [100, 37.5], [100, 50], [0, 50]]],
    ["center", [[37.5, 0], [62.5, 0], [62.5, 50], [37.5, 50]]],
  ] as const)("reveals a quarter from %s", (from, points) => {
    const shape = revealShape(corners, 0.25, from);
    expect(shape.kind === "polygon" && shape.points.map((p) => [p.x, p.y])).toEqual(points);
  });

  it("reveals a circle of the fraction of half the diagonal around the centre", () => {
    const shape = revealShape(corners, 0.5, "circle");
    expect(shape).toEqual({ kind: "circle", x: 50, y: 25, radius: (0.5 * Math.hypot(100, 50)) / 2 });
  });
});

describe("layer asset keys", () => {
  const urls = new Map([["a", "https://x/a.png"], ["s", "https://x/s.png"], ["t2", "https://x/t2.png"]]);
  it.each<[string, Element, string]>([
    ["image", { ...base, id: "i", type: "image", assetId: "a", fit: "cover", cornerRadius: 0 }, "https://x/a.png"],
    ["image without url", { ...base, id: "i", type: "image", assetId: "zz", fit: "cover", cornerRadius: 0 }, ""],
    [
      "device frame",
      { ...base, id: "d", type: "deviceFrame", frameAssetId: "nope", screenshotAssetId: "s", screenMask: { x: 0, y: 0, width: 1, height: 1, radius: 0 } },
      "/mockups/mockup-iphone.webp|https://x/s.png|",
    ],
    ["shader textures", { ...base, id: "h", type: "shader", code: "x", textures: ["missing", "t2"] }, "|https://x/t2.png"],
    ["effect", { ...base, id: "e", type: "effect", effect: "snow", density: 1, speed: 1, size: 1, color: "#fff", seed: 1 }, ""],
  ])("%s", (_, layer, key) => {
    expect(layerAssetKey(layer, urls)).toBe(key);
  });

  it("puts an AI composite before the first text layer unless text is baked in", () => {
    const text = textLayer([run("x")], { id: "t" });
    const shape: Element = { ...base, id: "s", type: "shape", shape: "rectangle", fill: { kind: "solid", color: "#000" }, cornerRadius: 0 };
    const hidden: Element = { ...shape, id: "h", hidden: true };
    const layers = [shape, text, hidden];
    expect(aiCompositeIndex(layers, "editable-text")).toBe(1);
    expect(aiCompositeIndex(layers, "baked-text")).toBe(3);
    expect(aiCompositeIndex([shape], "editable-text")).toBe(1);
    expect(aiPaintedLayers(layers, "editable-text").map((l) => l.id)).toEqual(["s"]);
    expect(aiPaintedLayers(layers, "baked-text").map((l) => l.id)).toEqual(["s", "t"]);
  });
});

describe("snapshot trimming", () => {
  it("finds the box of visible pixels, or keeps all when none is", () => {
    const rgba = new Uint8ClampedArray(5 * 4 * 4);
    expect(opaqueBounds(rgba, 5, 4)).toEqual({ x: 0, y: 0, width: 5, height: 4 });
    rgba[(1 * 5 + 1) * 4 + 3] = 1;
    rgba[(2 * 5 + 3) * 4 + 3] = 255;
    expect(opaqueBounds(rgba, 5, 4)).toEqual({ x: 1, y: 1, width: 3, height: 2 });
  });
});

describe("recording time", () => {
  it.each([
    // t, duration, trimStart, loop → recording time
    [0.5, 2, 0, false, 0.5],
    [5, 2, 0, false, 2 - 1 / 30], // holds a frame before the end
    [2.5, 2, 0, true, 0.5],
    [2.5, 3, 1, true, 1.5], // span 2: 1 + 0.5
    [1.5, 2, 1.99, false, 1.99 + 0.04 - 1 / 30], // span at least 0.04
  ])("at %d of a %d s recording trimmed by %d (loop %s) is %d", (t, duration, trim, loop, expected) => {
    expect(recordingTime(t, duration, trim, loop)).toBeCloseTo(expected, 9);
  });

  it("seeks inside the recording and decodes at most 2400 pixels long", () => {
    expect([seekTarget(-1, 2), seekTarget(5, 2), seekTarget(1, 2)]).toEqual([0, 1.98, 1]);
    expect(frameSize(4800, 1200)).toEqual({ width: 2400, height: 600 });
    expect(frameSize(640, 480)).toEqual({ width: 640, height: 480 });
  });
});

describe("device screen rasters", () => {
  it.each([
    [1290, 2796, 645, 1398, 2], // the screenshot's own detail
    [300, 600, 645, 1398, 1], // never below the screen
    [12900, 27960, 645, 1398, Math.sqrt(4_000_000 / (645 * 1398))], // capped at 4,000,000 pixels
    [4000, 4000, 4000, 4000, 1], // a screen above the cap keeps density 1
  ])("a %d × %d picture on a %d × %d screen is drawn at density %d", (pw, ph, sw, sh, density) => {
    expect(screenDensity(pw, ph, sw, sh)).toBeCloseTo(density, 9);
  });
});

describe("settling layer builds", () => {
  const holding = (release: () => void) => ({ media: { recording: { release } } }) as unknown as FabricObject;

  it("answers every object, or releases what the others loaded and fails with the first reason", async () => {
    const released: string[] = [];
    const a = holding(() => released.push("a"));
    expect(await settleAll([Promise.resolve(a), Promise.resolve(null)])).toEqual([a, null]);
    expect(released).toEqual([]);
    const failing = settleAll([
      Promise.resolve(a),
      Promise.reject(new Error("first")),
      Promise.resolve(holding(() => released.push("c"))),
      Promise.reject(new Error("second")),
    ]);
    await expect(failing).rejects.toThrow("first");
    expect(released).toEqual(["a", "c"]);
  });
});
