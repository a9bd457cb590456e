import { describe, expect, it } from "vitest";
import { artboard } from "../../shared/design/testFixtures";
import { currentArtboardOf, laidOutArtboards } from "./currentArtboard";

describe("the current artboard", () => {
  const boards = [artboard("a1"), artboard("a2"), artboard("a3")];

  it.each([
    ["a2", null, "a2"],
    ["shelf", "a3", "a3"],
    ["shelf", "gone", "a1"],
    [null, null, "a1"],
  ])("is %s after %s: %s", (active, last, id) => {
    expect(currentArtboardOf(boards, active, last)?.id).toBe(id);
  });

  it("is the only one laid out for header and search art", () => {
    expect(laidOutArtboards("header", boards, boards[1]).map((a) => a.id)).toEqual(["a2"]);
    expect(laidOutArtboards("search", [], undefined)).toEqual([]);
    expect(laidOutArtboards("screenshots", boards, boards[1])).toBe(boards);
  });
});
