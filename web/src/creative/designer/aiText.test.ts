import { describe, expect, it } from "vitest";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { addSuggestionsToShelf, applySuggestions, applyTranslations, NO_TEXT_TO_TRANSLATE, textColors, textsToTranslate } from "./aiText";
import { baseScale, slotLayout } from "./layout";

let n = 0;
const ids = () => `ai${++n}`;

describe("AI text tools", () => {
  it("creates a Headline and a Subtext when the artboard's only text is locked", () => {
    const locked = textLayer([run("Keep")], { id: "l", locked: true });
    const doc = design([artboard("a1", "One", [locked])]);
    const next = applySuggestions(doc, ["Plan faster"], ["Every week in one view"], "en-US", ids);
    const board = next.artboards[0]!;
    expect(board.elements.map((e) => e.name)).toEqual(["Headline", "Headline", "Subtext"]);
    expect(board.elements[0]).toBe(locked);
    expect(board.revision).toBe(1);
    expect(board.elements[1]!.transform).toMatchObject({ width: 1032, y: 140 });
  });

  it("replaces the largest text with the headline and leaves an artboard without a headline alone", () => {
    const small = textLayer([run("small", { fontSize: 20 })], { id: "s" });
    const big = textLayer([run("big", { fontSize: 90 })], { id: "b" });
    const doc = design([artboard("a1", "One", [small, big]), artboard("a2", "Two")]);
    const next = applySuggestions(doc, ["New", ""], ["Sub", "x"], "en-US", ids);
    expect(next.artboards[0]!.elements.map((e) => (e.type === "richText" ? e.runs.map((r) => r.text).join("") : ""))).toEqual(["Sub", "New"]);
    expect(next.artboards[1]).toBe(doc.artboards[1]);
  });

  it("refuses to translate a design without text and puts translations into their language", () => {
    expect(() => textsToTranslate(design([artboard("a1", "One", [textLayer([run("  ")])])]))).toThrow(NO_TEXT_TO_TRANSLATE);
    const doc = design([artboard("a1", "One", [textLayer([run("Hello")], { id: "t" })])]);
    expect(textsToTranslate(doc)).toEqual([{ id: "a1/t", text: "Hello" }]);
    const results = [
      { locale: "de-DE", screenshotTexts: [{ id: "a1/t", text: "Hallo" }] },
      { locale: "fr-FR", screenshotTexts: [{ id: "a1/t", text: "Bonjour" }] },
    ];
    const next = applyTranslations(doc, results);
    expect(next.artboards[0]!.elements[0]).toMatchObject({ localeText: { "de-DE": "Hallo", "fr-FR": "Bonjour" } });
    // One step up for a changed artboard, however many languages changed it; none when nothing changed.
    expect(next.artboards[0]!.revision).toBe(doc.artboards[0]!.revision + 1);
    expect(applyTranslations(next, results).artboards[0]).toBe(next.artboards[0]);
  });

  it.each([
    [{ kind: "solid", color: "#ffffff" }, "#0f172a"],
    [{ kind: "solid", color: "#101827" }, "#ffffff"],
    [{ kind: "linear-gradient", angle: 0, stops: [{ offset: 0, color: "#fff" }, { offset: 1, color: "#eeeeee80" }] }, "#0f172a"],
    // A colour with alpha is read by its first six digits, not its first three.
    [{ kind: "solid", color: "#1e2f3bff" }, "#ffffff"],
    [{ kind: "ai-chroma" }, "#ffffff"],
  ] as const)("reads %o as needing %s headlines", (background, colour) => {
    expect(textColors(background as never).headline).toBe(colour);
  });

  it("adds headline-only suggestions to the shelf just above each artboard's label, or above shelf texts already there", () => {
    const boards = [artboard("a1", "One"), artboard("a2", "Two")];
    const s = baseScale(boards);
    const slots = slotLayout(boards, s);
    const hh = Math.round(Math.round(1290 * 0.075) * 1.15);
    const top = Math.round(92 / s - 36 / s - 24 - hh);
    const inTheWay = textLayer([run("Mine")], { id: "mine", transform: { x: slots[1]!.x, y: top - 10, width: 400, height: 60, rotation: 0, opacity: 1 } });
    const doc = design(boards, { shelf: { elements: [inTheWay], revision: 3 } });
    const next = addSuggestionsToShelf(doc, ["Plan faster", "Stay on track"], undefined, slots, s, ids);
    const added = next.shelf.elements.slice(1);
    expect(added.map((e) => e.name)).toEqual(["AI headline", "AI headline"]);
    expect(added.map((e) => e.transform.y)).toEqual([top, top - 10 - 24 - hh]);
    expect(added[0]!.transform).toMatchObject({ width: 1032, x: Math.round(slots[0]!.x + 129), height: hh });
    expect(added[1]).toMatchObject({ localeText: { "en-US": "Stay on track" } });
    expect(next.shelf.revision).toBe(4);
    expect(next.artboards).toBe(doc.artboards);
  });
});

