import { describe, expect, it } from "vitest";
import type { Element } from "../../shared/design/schema";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { copyElements, deleteElements, duplicateElements, pasteElements } from "./clipboard";

const at = (id: string, x: number, y: number): Element => textLayer([run("Hi")], { id, name: id, transform: { x, y, width: 10, height: 10, rotation: 0, opacity: 1 } });
let n = 0;
const ids = () => `new${++n}`;

describe("element clipboard", () => {
  const doc = design([artboard("a1", "One", [at("e1", 100, 100), at("e2", 0, 0)]), artboard("a2", "Two", [at("e3", 5, 5)])]);

  it("pastes the same copy at +32 and then +64", () => {
    const copied = copyElements(doc, ["e1"]);
    const first = pasteElements(doc, "a1", copied, ids)!;
    const second = pasteElements(first.document, "a1", copied, ids)!;
    const xs = second.document.artboards[0]!.elements.map((e) => [e.transform.x, e.transform.y]);
    expect(xs).toEqual([[100, 100], [0, 0], [132, 132], [164, 164]]);
    expect(second.document.artboards[0]!.elements[3]!.name).toBe("e1 copy");
    expect(second.selection).toEqual(["new2"]);
  });

  it("pastes onto the shelf and copies in surface order", () => {
    const copied = copyElements(doc, ["e3", "e1"]);
    expect(copied.map((e) => e.id)).toEqual(["e1", "e3"]);
    const pasted = pasteElements(doc, "shelf", copied, ids)!;
    expect(pasted.document.shelf.elements.map((e) => e.transform.x)).toEqual([100, 5]);
    expect(pasteElements(doc, "a1", [], ids)).toBeNull();
  });

  it("duplicates above each selected element and deletes across surfaces", () => {
    const dup = duplicateElements(doc, ["e2", "e3"], ids);
    expect(dup.document.artboards[0]!.elements.map((e) => e.name)).toEqual(["e1", "e2", "e2 copy"]);
    expect(dup.document.artboards[1]!.elements[1]!.transform).toMatchObject({ x: 37, y: 37 });
    const removed = deleteElements(dup.document, ["e1", "e3"]);
    expect(removed.artboards.map((a) => a.elements.length)).toEqual([2, 1]);
  });
});
