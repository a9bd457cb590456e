import { describe, expect, it } from "vitest";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { copyHighlight, copyStyle, pasteHighlight, pasteOnSelectedTexts, pasteStyle } from "./styleClipboard";

const bold = { fontWeight: 800, fill: { kind: "solid" as const, color: "#ff0000" } };
const headline = textLayer([run("Plan your "), run("best", bold), run(" week")], { id: "h" });

describe("style and highlight clipboards", () => {
  it("copies the bold word of a headline as its highlight without a text selection", () => {
    expect(copyHighlight(headline, null)).toMatchObject({ fontWeight: 800, fill: { color: "#ff0000" } });
    expect(copyHighlight(headline, { elementId: "h", start: 0, end: 0 })).toMatchObject({ fontWeight: 400 });
  });

  it("takes the first run as the emphasis when two looks cover the text equally", () => {
    const even = textLayer([run("ab", bold), run("cd")], { id: "e" });
    expect(copyHighlight(even, null).fontWeight).toBe(800);
  });

  it("pastes a highlight on the selected range, else on the whole text", () => {
    const plain = textLayer([run("Hello world")], { id: "p" });
    const clip = copyHighlight(headline, null);
    const ranged = pasteHighlight(plain, { elementId: "p", start: 6, end: 11 }, clip);
    expect(ranged.runs.map((r) => [r.text, r.fontWeight])).toEqual([["Hello ", 400], ["world", 800]]);
    const whole = pasteHighlight(plain, { elementId: "other", start: 0, end: 3 }, clip);
    expect(whole.runs.map((r) => [r.text, r.fontWeight])).toEqual([["Hello world", 800]]);
  });

  it("copies the run at the selection with the paragraph settings and pastes both", () => {
    const clip = copyStyle({ ...headline, align: "left", lineHeight: 1.5 }, { elementId: "h", start: 12, end: 12 });
    expect(clip).toMatchObject({ run: { fontWeight: 800 }, align: "left", lineHeight: 1.5 });
    const pasted = pasteStyle(textLayer([run("Other")], { id: "o" }), null, clip);
    expect(pasted).toMatchObject({ align: "left", lineHeight: 1.5, runs: [{ text: "Other", fontWeight: 800 }] });
  });
});

describe("pasting on the selected texts", () => {
  const doc = (...texts: ReturnType<typeof textLayer>[]) => design([artboard("a1", "Screenshot 1", texts)]);
  const clip = copyHighlight(headline, null);
  const paste = (t: Parameters<typeof pasteHighlight>[0], range: Parameters<typeof pasteHighlight>[1]) => pasteHighlight(t, range, clip);
  const weights = (d: ReturnType<typeof doc>) => d.artboards[0]!.elements.map((e) => (e as typeof headline).runs.map((r) => [r.text, r.fontWeight]));

  it("styles the selected characters of the text they belong to and the whole of every other selected text", () => {
    const before = doc(textLayer([run("Hello world")], { id: "a" }), textLayer([run("Other")], { id: "b" }), textLayer([run("Left alone")], { id: "c" }));
    const after = pasteOnSelectedTexts(before, ["a", "b"], { elementId: "a", start: 6, end: 11 }, paste);
    expect(weights(after)).toEqual([[["Hello ", 400], ["world", 800]], [["Other", 800]], [["Left alone", 400]]]);
  });

  it("leaves the document as it is without a selected text", () => {
    const before = doc(textLayer([run("Hello")], { id: "a" }));
    expect(pasteOnSelectedTexts(before, ["nothing"], null, paste)).toBe(before);
  });
});
