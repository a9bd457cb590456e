import { describe, expect, it } from "vitest";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { keptSelection, keptSurface } from "./selectionRepair";

describe("the selection after the document changed", () => {
  const doc = design([artboard("a1", "One", [textLayer([run("Hi")], { id: "t1" })]), artboard("a2", "Two")], { shelf: { elements: [textLayer([run("Loose")], { id: "s1" })], revision: 0 } });

  it("keeps the elements that are still there, the same list when all are", () => {
    const all = ["t1", "s1"];
    expect(keptSelection(doc, all)).toBe(all);
    expect(keptSelection(doc, ["gone", "t1"])).toEqual(["t1"]);
  });

  it.each([
    ["a2", "a2"],
    ["shelf", "shelf"],
    [null, null],
    ["removed", "a1"],
  ])("keeps the active surface %s as %s", (active, kept) => {
    expect(keptSurface(doc, active)).toBe(kept);
  });
});
