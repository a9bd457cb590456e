import { describe, expect, it } from "vitest";
import type { Element } from "../../../shared/design/schema";
import { imageLayer } from "../../../shared/design/testFixtures";
import { addCameraKey, addElementKey, changeKey, chooseEnter, chooseExit, chooseLoop, withAnimation, withCamera } from "./animationEdits";

describe("animation edits", () => {
  it("adds keyframes on whole frames, replacing one within 0.02 s, with a rest key first", () => {
    expect(addElementKey([], 1.5)).toEqual({ keys: [{ t: 0 }, { t: 1.5 }], index: 1 });
    expect(addElementKey([{ t: 0 }, { t: 1.5, dx: 0.2 }], 1.51)).toEqual({ keys: [{ t: 0 }, { t: 1.5 }], index: 1 });
    expect(addElementKey([], 0)).toEqual({ keys: [{ t: 0 }], index: 0 });
    expect(addCameraKey([{ t: 2, x: 0.1 }], 1)).toEqual({ keys: [{ t: 1, zoom: 1 }, { t: 2, x: 0.1 }], index: 0 });
  });

  it("keeps timing when a preset changes and starts new ones at their defaults", () => {
    const entered = chooseEnter({}, "rise");
    expect(entered.enter).toEqual({ preset: "rise", at: 0, duration: 0.6 });
    expect(chooseEnter({ enter: { preset: "fade", at: 1, duration: 2 } }, "pop").enter).toEqual({ preset: "pop", at: 1, duration: 2 });
    expect(chooseExit({}, "fade", 8).exit).toEqual({ preset: "fade", at: 7.4, duration: 0.6 });
    expect(chooseExit({}, "fade", 0.5).exit!.at).toBe(0);
    expect(chooseLoop({}, "float").loop).toEqual({ preset: "float", period: 3, amount: 0.6 });
  });

  it("drops empty keys and the animation with none left; an empty camera goes too", () => {
    const layer = { ...imageLayer("e", "a"), animation: { enter: { preset: "fade", at: 0, duration: 1 } } } as Element;
    expect(withAnimation(layer, chooseEnter(layer.animation!, null))).not.toHaveProperty("animation");
    expect(withAnimation(layer, { keyframes: [], loop: { preset: "sway", period: 2, amount: 1 } }).animation).toEqual({ loop: { preset: "sway", period: 2, amount: 1 } });
    expect(withCamera({ duration: 8, camera: [{ t: 0 }] }, [])).toEqual({ duration: 8 });
  });

  it("moves a key in time order, the index following it, and unsets fields", () => {
    const moved = changeKey([{ t: 0 }, { t: 1, dx: 0.3 }, { t: 2 }], 1, { t: 3, dx: undefined });
    expect(moved).toEqual({ keys: [{ t: 0 }, { t: 2 }, { t: 3 }], index: 2 });
  });
});
