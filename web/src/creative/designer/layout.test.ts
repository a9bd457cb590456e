import { describe, expect, it } from "vitest";
import { artboard, design, frameLayer, run, textLayer } from "../../shared/design/testFixtures";
import { findTarget } from "../../shared/design/targets";
import { baseScale, dropSurface, fitViewport, rotatedBounds, slotLayout, snapRotation } from "./layout";
import { freeSpot, moveElementsBetween, newTextElement, NEW_TEXT } from "./operations";

describe("canvas layout", () => {
  const boards = [
    { id: "a1", width: 1000, height: 500 },
    { id: "a2", width: 1000, height: 500 },
  ];
  const s = baseScale(boards);
  const slots = slotLayout(boards, s);

  it("places slots side by side 28 screen px apart", () => {
    expect(s).toBeCloseTo(0.26);
    expect(slots[1]!.x - (slots[0]!.x + 1000)).toBeCloseTo(28 / s);
    expect(baseScale([{ width: 3840 }])).toBe(0.235);
  });

  it.each([
    ["9 % left on its artboard and the most on the neighbour", 0.09, "a2"],
    ["10 % left on its artboard", 0.1, "a1"],
  ])("a box with %s lands on %s", (_, ownShare, expected) => {
    const width = 1000;
    const box = { x: slots[0]!.x + 1000 - ownShare * width, y: slots[0]!.y + 10, width, height: 50 };
    expect(dropSurface(box, "a1", slots)).toBe(expected);
  });

  it("measures a turned box by its bounds", () => {
    const b = rotatedBounds({ x: 100, y: 100, width: 10, height: 20, rotation: 90 });
    expect([b.x, b.y, b.width, b.height].map((n) => Math.round(n))).toEqual([80, 100, 20, 10]);
  });

  it("lands a box in empty space on the shelf", () => {
    expect(dropSurface({ x: 0, y: 5000, width: 10, height: 10 }, "a1", slots)).toBe("shelf");
  });

  it.each([
    [52, 45],
    [53, 60],
    [359, 0],
    [-20, 345],
  ])("Shift-rotating to %s° gives %s°", (angle, snapped) => {
    expect(snapRotation(angle)).toBe(snapped);
  });

  it("fits the slots inside the area", () => {
    const v = fitViewport(slots, s, 1200, 800);
    const right = v.x + (slots[1]!.x + 1000) * s * v.zoom;
    expect(v.x + slots[0]!.x * s * v.zoom).toBeGreaterThan(0);
    expect(right).toBeLessThan(1200);
    // While everything fits, the active artboard changes nothing.
    expect(fitViewport(slots, s, 1200, 800, [], "a2")).toEqual(v);
  });

  describe("ten landscape artboards that the smallest zoom cannot show at once", () => {
    const wide = Array.from({ length: 10 }, (_, i) => ({ id: `w${i}`, width: 3840, height: 2160 }));
    const ws = baseScale(wide);
    const wideSlots = slotLayout(wide, ws);
    const onScreen = (v: { x: number; zoom: number }, i: number) => {
      const left = v.x + wideSlots[i]!.x * ws * v.zoom;
      return [left, left + 3840 * ws * v.zoom] as const;
    };

    it.each([
      ["the first", 0],
      ["the eighth", 7],
      ["the last", 9],
    ])("keeps %s artboard, the active one, in view at zoom 0.2", (_, i) => {
      const v = fitViewport(wideSlots, ws, 1200, 800, [], `w${i}`);
      expect(v.zoom).toBe(0.2);
      const [left, right] = onScreen(v, i);
      expect(left).toBeGreaterThanOrEqual(0);
      expect(right).toBeLessThanOrEqual(1200);
      // Vertically the row fits and stays centred as before.
      expect(v.y).toBeCloseTo(fitViewport(wideSlots, ws, 1200, 800).y);
    });

    it("never scrolls past the first or last artboard", () => {
      const first = fitViewport(wideSlots, ws, 1200, 800, [], "w0");
      const last = fitViewport(wideSlots, ws, 1200, 800, [], "w9");
      expect(onScreen(first, 0)[0]).toBeCloseTo(56 * 0.2);
      expect(1200 - onScreen(last, 9)[1]).toBeCloseTo(56 * 0.2);
    });

    it("centres the bounds without an active artboard, which hides the first and the last", () => {
      const v = fitViewport(wideSlots, ws, 1200, 800);
      expect(onScreen(v, 0)[1]).toBeLessThan(0);
      expect(onScreen(v, 9)[0]).toBeGreaterThan(1200);
    });
  });
});

describe("element operations", () => {
  it("adds a text box at the free spot below existing content", () => {
    const taken = textLayer([run("Title")], { transform: { x: 0, y: 0, width: 1290, height: 700, rotation: 0, opacity: 1 } });
    const board = artboard("a1", "One", [taken]);
    const text = newTextElement({ artboard: board }, findTarget("iphone-69-portrait")!, () => "n1");
    expect(text.runs[0]!.text).toBe(NEW_TEXT);
    expect(text.transform).toMatchObject({ width: 1000, height: 260, x: 145 });
    expect(text.transform.y).toBeGreaterThanOrEqual(700);
    // With the shelf active it keeps the artboard's size and goes to the shelf placement.
    const shelved = newTextElement({ artboard: board, shelfAt: { x: 5000, y: 3200 } }, findTarget("iphone-69-portrait")!, () => "n2");
    expect(shelved.transform).toMatchObject({ x: 5000, y: 3200, width: 1000, height: 260 });
    expect(freeSpot(artboard("a2"), { x: 0, width: 10, height: 10 }, 419)).toBe(420);
  });

  it("keeps a new text off the headline when every spot covers something, as on a template's first screenshot", () => {
    const headline = textLayer([run("Make every moment count")], { transform: { x: 90, y: 150, width: 1110, height: 340, rotation: 0, opacity: 1 } });
    const device = frameLayer("d", { transform: { x: 145, y: 640, width: 1000, height: 2032, rotation: 0, opacity: 1 } });
    const text = newTextElement({ artboard: artboard("a1", "One", [headline, device]) }, findTarget("iphone-69-portrait")!, () => "n1");
    // Below the headline with a margin, over the device's top rather than the headline's foot.
    expect(text.transform.y).toBeGreaterThanOrEqual(150 + 340 + 30);
  });

  it("moves an element to another surface at its scene position, or copies it with Alt", () => {
    const doc = design([artboard("a1", "One", [textLayer([run("Hi")])]), artboard("a2", "Two")]);
    const moves = [{ elementId: "t1", scene: { x: 1500, y: 300 } }];
    const moved = moveElementsBetween(doc, "a1", "a2", moves, false, { x: 1400, y: 100 });
    expect(moved.artboards.map((a) => [a.elements.length, a.revision])).toEqual([[0, 1], [1, 1]]);
    expect(moved.artboards[1]!.elements[0]!.transform).toMatchObject({ x: 100, y: 200 });
    const copied = moveElementsBetween(doc, "a1", "shelf", moves, true, { x: 0, y: 0 }, () => "c1");
    expect(copied.artboards[0]!.elements).toHaveLength(1);
    expect(copied.shelf.elements.map((e) => [e.id, e.transform.x])).toEqual([["c1", 1500]]);
  });
});
