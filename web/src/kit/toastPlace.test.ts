import { describe, expect, it } from "vitest";
import { clearCorner, cornerBox } from "./toastPlace";

const view = { width: 640, height: 400 };
/** The box of a control standing where a corner's stack would be, a little inside it. */
const under = (corner: Parameters<typeof cornerBox>[0]) => {
  const b = cornerBox(corner, 300, 80, view);
  return { left: b.left + 10, top: b.top + 10, right: b.left + 60, bottom: b.top + 40 };
};

describe("the toast stack's corner", () => {
  it.each([
    ["nothing focused", null, "bottom-right"],
    ["a control in the bottom right", under("bottom-right"), "top-right"],
    ["a field across the whole bottom", { left: 0, top: 340, right: 640, bottom: 370 }, "top-right"],
    ["a column down the right side", { left: 500, top: 0, right: 640, bottom: 400 }, "bottom-left"],
    ["an area over a quarter of the window (a canvas), which is not dodged", { left: 20, top: 20, right: 620, bottom: 380 }, "bottom-right"],
  ] as const)("with %s: %s", (_what, focused, corner) => {
    expect(clearCorner(300, 80, focused, view)).toBe(corner);
  });

  it("steps aside when every corner would cover the focused control", () => {
    // A narrow window and a stack of many toasts as tall as it: it is in the way in every corner.
    const tall = { width: 340, height: 900 };
    const focused = { left: 40, top: 800, right: 300, bottom: 830 };
    expect(clearCorner(300, 880, focused, tall)).toBe("aside");
  });
});
