import { describe, expect, it } from "vitest";
import { findFrame } from "../../frames";
import type { ElementOf, Fill } from "../../../shared/design/schema";
import { frameLayer } from "../../../shared/design/testFixtures";
import { addStop, changeStop, colourAt, removeStop, setFadeLength, switchFillKind, toggleFadeSide, widestGapMiddle, withFrame } from "./edits";

type Gradient = Exclude<Fill, { kind: "solid" }>;
const gradient = (offsets: number[]): Gradient => ({ kind: "linear-gradient", angle: 30, stops: offsets.map((offset) => ({ offset, color: "#000000" })) });

describe("fill kinds", () => {
  it("turns a solid into a gradient and keeps each gradient's own settings", () => {
    const linear = switchFillKind({ kind: "solid", color: "#ff0000" }, "linear-gradient");
    expect(linear).toEqual({ kind: "linear-gradient", angle: 0, stops: [{ offset: 0, color: "#ff0000" }, { offset: 1, color: "#7c5cff" }] });
    const radial = switchFillKind(linear, "radial-gradient");
    expect(radial).toMatchObject({ centerX: 0.5, centerY: 0.5, radius: 0.7, stops: (linear as Gradient).stops });
    expect(switchFillKind(radial, "solid")).toEqual({ kind: "solid", color: "#ff0000" });
  });
});

describe("gradient stops", () => {
  it("keeps between two and eight stops", () => {
    expect(addStop(gradient([0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1]), 0.7, "#ffffff")).toBeNull();
    expect(removeStop(gradient([0, 1]), 0)).toBeNull();
    expect(removeStop(gradient([0, 0.5, 1]), 2)).toMatchObject({ selected: 1, fill: { stops: [{ offset: 0 }, { offset: 0.5 }] } });
  });

  it("sorts, clamps and rounds after a change, the selection following its stop", () => {
    const added = addStop(gradient([0, 1]), 0.123456, "#ffffff")!;
    expect(added.selected).toBe(1);
    expect(added.fill.stops.map((s) => s.offset)).toEqual([0, 0.1235, 1]);
    const dragged = changeStop(added.fill, 1, { offset: 1.4 });
    expect(dragged.fill.stops.map((s) => s.offset)).toEqual([0, 1, 1]);
    expect(dragged.fill.stops[dragged.selected]!.color).toBe("#ffffff");
    const back = changeStop(added.fill, 1, { offset: -0.2 });
    expect(back.fill.stops[back.selected]).toEqual({ offset: 0, color: "#ffffff" });
  });

  it("adds in the middle of the first widest gap, with the colour the gradient has there", () => {
    expect(widestGapMiddle([{ offset: 0.2, color: "" }, { offset: 0.6, color: "" }])).toBeCloseTo(0.4);
    expect(widestGapMiddle([{ offset: 0, color: "" }, { offset: 1, color: "" }])).toBe(0.5);
    expect(colourAt([{ offset: 0, color: "#000000" }, { offset: 1, color: "#ffffff" }], 0.5)).toBe("#808080");
  });
});

describe("fades", () => {
  it("gives newly fading sides the current length and the field sets every fading side", () => {
    const top = toggleFadeSide(undefined, "top");
    expect(top).toEqual({ top: 0.3, right: 0, bottom: 0, left: 0 });
    const both = toggleFadeSide(top, "left");
    expect(both).toMatchObject({ top: 0.3, left: 0.3 });
    expect(setFadeLength(both, 0.5)).toEqual({ top: 0.5, right: 0, bottom: 0, left: 0.5 });
    expect(setFadeLength(undefined, 0.4)).toEqual({ top: 0, right: 0, bottom: 0.4, left: 0 });
    expect(setFadeLength(undefined, 7)).toMatchObject({ bottom: 1 });
  });

  it("removes a fade whose sides are all 0", () => {
    expect(toggleFadeSide({ top: 0.3, right: 0, bottom: 0, left: 0 }, "top")).toBeUndefined();
    expect(setFadeLength({ top: 0.3, right: 0, bottom: 0, left: 0 }, 0)).toBeUndefined();
  });
});

describe("choosing a frame", () => {
  const mockup = (name: string): ElementOf<"deviceFrame"> =>
    frameLayer("f1", {
      name,
      transform: { x: 0, y: 0, width: 1167, height: 2400, rotation: 0, opacity: 1 },
      frameAssetId: "builtin:iphone-18-pro-black",
      screenMask: { x: 48, y: 41, width: 1071, height: 2318, radius: 0.1434 },
    });
  const pixel = findFrame("builtin:pixel-9-pro")!;

  it.each([
    ["a layer named after its frame", "iPhone 18 Pro Black", "Pixel 9 Pro"],
    ["one named after a frame of another device group", "iPad portrait", "Pixel 9 Pro"],
    ["one the user named", "Hero phone", "Hero phone"],
  ])("renames %s only when it carries a catalogue name", (_, name, renamed) => {
    expect(withFrame(mockup(name), pixel).name).toBe(renamed);
  });

  it("takes the frame's screen and its height at the same width", () => {
    const next = withFrame(mockup("Hero phone"), pixel);
    expect(next).toMatchObject({ frameAssetId: "builtin:pixel-9-pro", screenMask: pixel.screen, transform: { width: 1167, height: Math.round((1167 * 2400) / 1136) } });
  });
});
