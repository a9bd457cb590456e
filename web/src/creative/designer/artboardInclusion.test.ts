import { describe, expect, it } from "vitest";
import { targetOrFallback } from "../../shared/design/targets";
import { artboard, design } from "../../shared/design/testFixtures";
import { headerParts, includedPositions, setIncluded, sparesAllowed, useOnly } from "./artboardInclusion";

const phone = targetOrFallback("iphone-69-portrait"); // the store takes 10, a design holds 20

describe("including and skipping artboards", () => {
  const boards = (n: number, skipped: number[] = []) => design(Array.from({ length: n }, (_, i) => ({ ...artboard(`a${i}`, `S${i}`), ...(skipped.includes(i) ? { excluded: true } : {}) })));

  it("refuses to include an eleventh artboard and skips or includes otherwise", () => {
    expect(sparesAllowed(phone)).toBe(true);
    expect(() => setIncluded(boards(11, [10]), "a10", true, phone)).toThrow("The store takes up to 10 screenshots. Skip one first.");
    const skipped = setIncluded(boards(3), "a1", false, phone);
    expect(skipped.artboards.map((a) => [a.excluded ?? false, a.revision])).toEqual([[false, 0], [true, 1], [false, 0]]);
    expect(setIncluded(skipped, "a1", true, phone).artboards[1]).not.toHaveProperty("excluded");
  });

  it("numbers the included ones and keeps only one with Use this one", () => {
    expect([...includedPositions(boards(4, [1])).entries()]).toEqual([["a0", 1], ["a2", 2], ["a3", 3]]);
    const only = useOnly(boards(3, [2]), "a2");
    expect(only.artboards.map((a) => [a.excluded ?? false, a.revision])).toEqual([[true, 1], [true, 1], [false, 1]]);
  });

  // Every character 6 px wide: "#1" 12, "Screenshot 1" 72, "Skip" 24 (+10 around a button's text).
  const measure = { label: (text: string) => text.length * 6, button: (text: string) => text.length * 6 };
  const header = (menu: boolean, menuHoldsToggle = true, toggle: "Skip" | "Include" | null = "Skip") => ({ position: "#1", name: "Screenshot 1", toggle, menu, menuHoldsToggle });
  const parts = (checkbox: boolean, name: boolean, toggle: string, menuWord: boolean) => ({ checkbox, name, toggle, menuWord });

  it.each([
    ["the active header", 400, header(true), parts(true, true, "full", true)],
    ["the active header", 250, header(true), parts(true, true, "word", true)],
    ["the active header", 180, header(true), parts(false, true, "word", true)],
    ["the active header", 150, header(true), parts(false, true, "word", false)],
    ["the active header", 140, header(true), parts(false, true, "icon", false)],
    // Narrower, skipping is left to the menu before the name is cut.
    ["the active header", 120, header(true), parts(false, true, "none", false)],
    ["the active header", 100, header(true), parts(false, false, "word", true)],
    ["the active header", 40, header(true), parts(false, false, "none", false)],
    ["another header", 140, header(false), parts(false, true, "word", true)],
    ["another header", 120, header(false), parts(false, true, "icon", true)],
    // A menu without the include choice keeps the toggle, and the name gives way.
    ["a skipped spare's active header", 110, header(true, false, "Include"), parts(false, true, "icon", false)],
  ])("%s over a plate of %i px", (_, width, content, shown) => {
    expect(headerParts(width, content, measure)).toEqual(shown);
  });
});
