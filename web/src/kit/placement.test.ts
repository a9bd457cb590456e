import { describe, expect, it } from "vitest";
import { colorPopoverPosition, contextMenuPosition, placeTooltip, selectListPlacement } from "./placement";
import { nextFocusTarget } from "./ContextMenu";

const view = { width: 1000, height: 800 };

describe("overlay placement", () => {
  it("flips a tooltip below an anchor near the top edge and clamps it inside", () => {
    const anchor = { left: 100, top: 4, width: 40, height: 20 };
    const placed = placeTooltip(anchor, { width: 80, height: 24 }, "top", view);
    expect(placed).toEqual({ side: "bottom", left: 80, top: 32 });
    const edge = placeTooltip({ left: 0, top: 400, width: 10, height: 10 }, { width: 80, height: 24 }, "bottom", view);
    expect(edge.left).toBe(8);
  });

  it.each([
    [990, 100, 706, 100],
    [10, 790, 10, 800 - 3 * 34 - 9 - 16],
    [-5, -5, 0, 0],
  ])("opens a context menu at (%d, %d) from (%d, %d)", (x, y, left, top) => {
    const actions = [{}, { separated: true }, {}];
    expect(contextMenuPosition(x, y, actions, view)).toEqual({ left, top });
  });

  it("opens a select's list downwards with room below, else upwards at most 320 px high", () => {
    const button = (top: number) => ({ left: 20, top, width: 120, height: 32 });
    const down = selectListPlacement(button(800 - 32 - 8 - 310), 10, view);
    expect(down).toMatchObject({ upwards: false, width: 160 });
    const up = selectListPlacement(button(408), 10, { width: 1000, height: 548 });
    expect(up).toMatchObject({ upwards: true, maxHeight: 320 });
  });

  it("keeps the colour popover inside the window", () => {
    expect(colorPopoverPosition({ left: 990, top: 10, width: 24, height: 24 }, view)).toEqual({ left: 784, top: 40 });
    expect(colorPopoverPosition({ left: 2, top: 700, width: 24, height: 24 }, view)).toEqual({ left: 8, top: 430 });
  });

  it.each([
    ["ArrowDown", "b", "c"],
    ["ArrowDown", "c", "a"],
    ["ArrowUp", "a", "c"],
    ["ArrowDown", null, "a"],
    ["ArrowUp", null, "c"],
    ["Home", "b", "a"],
    ["End", "a", "c"],
    ["x", "a", null],
  ])("nextFocusTarget %s from %s gives %s", (key, from, to) => {
    expect(nextFocusTarget(["a", "b", "c"], from, key)).toBe(to);
  });
});
