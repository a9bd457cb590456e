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

  it.each([
    [400, { checkbox: true, name: true, fullToggle: true, menuWord: true, toggle: true }],
    [250, { checkbox: true, name: true, fullToggle: false, menuWord: true, toggle: true }],
    [150, { checkbox: false, name: true, fullToggle: false, menuWord: true, toggle: true }],
    [100, { checkbox: false, name: false, fullToggle: false, menuWord: true, toggle: true }],
    [76, { checkbox: false, name: false, fullToggle: false, menuWord: false, toggle: true }],
    [50, { checkbox: false, name: false, fullToggle: false, menuWord: false, toggle: false }],
  ])("shows at %i px: %o", (width, parts) => {
    expect(headerParts(width)).toEqual(parts);
  });
});
