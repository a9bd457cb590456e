import { describe, expect, it } from "vitest";
import { convertDocument } from "../retarget";
import { targetOrFallback as T } from "../../shared/design/targets";
import { TEMPLATES } from "../templates";
import { plainText } from "../textRuns";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { applyChanges, designChanges, groupChanges, replaceTexts, restyle } from "./designCopy";

let n = 0;
const ids = () => `id${++n}`;

describe("copying from another device", () => {
  const source = design([artboard("s1", "Intro", [textLayer([run("Hello")], { id: "h" })])]);
  const current = convertDocument(source, T("iphone-69-portrait"), { to: T("play-phone"), createId: ids, link: true }).document;
  const edited = structuredClone(source);
  edited.artboards[0]!.elements[0] = textLayer([run("Hello there")], { id: "h" });
  edited.artboards[0]!.elements.push(textLayer([run("New")], { id: "n", name: "Caption" }));
  edited.artboards.push(artboard("s2", "Extra"));
  const from = T("iphone-69-portrait");
  const to = T("play-phone");

  it("lists the changes, applicable ones by artboard and the rest as reference lines", () => {
    const changes = designChanges(edited, current, from, to);
    const groups = groupChanges(changes);
    expect(groups.applicable).toHaveLength(1);
    expect(groups.applicable[0]!.artboardName).toBe("Intro");
    expect(groups.applicable[0]!.changes.map((c) => [c.kind, c.elementName])).toEqual([
      ["text", "Headline"],
      ["added", "Caption"],
    ]);
    expect(groups.notSynced).toEqual(["Extra · Screen only there"]);
    expect(designChanges(source, current, from, to)).toEqual([]);
  });

  it("applies exactly the checked changes and never the reference ones", () => {
    const changes = designChanges(edited, current, from, to);
    const wording = changes.find((c) => c.kind === "text")!;
    const screen = changes.find((c) => c.kind === "screen-added")!;
    const next = applyChanges(edited, current, from, to, new Set([wording.key, screen.key]));
    expect(next.artboards).toHaveLength(1);
    expect(next.artboards[0]!.elements.map((e) => (e.type === "richText" ? plainText(e) : e.type))).toEqual(["Hello there"]);
    const all = applyChanges(edited, current, from, to, new Set(changes.map((c) => c.key)));
    expect(all.artboards[0]!.elements.map((e) => (e.type === "richText" ? plainText(e) : e.type))).toEqual(["Hello there", "New"]);
  });

  it.each([
    ["play-phone", 3, "The 3 Android phone screens here are deleted.", "Rebuild Android phone from the iPhone design, with Android phone frames."],
    ["play-phone", 0, null, "Rebuild Android phone from the iPhone design, with Android phone frames."],
    ["apple-tv", 2, "The Apple TV design here is replaced.", "Rebuild Apple TV from the iPhone design."],
  ])("words Replace everything for %s with %i screens", (target, screens, warning, mode) => {
    const texts = replaceTexts("iPhone", T(target), screens);
    expect([texts.warning, texts.mode]).toEqual([warning, mode]);
  });
});

describe("restyling", () => {
  it("keeps the screens, their names and headlines under every template", () => {
    const doc = design([artboard("a1", "First", [textLayer([run("Plan your day")])]), artboard("a2", "Second")]);
    for (const template of TEMPLATES) {
      const styled = restyle(doc, template, T("iphone-69-portrait"));
      expect(styled.artboards.map((a) => [a.id, a.name])).toEqual([
        ["a1", "First"],
        ["a2", "Second"],
      ]);
      const headline = styled.artboards[0]!.elements.find((e) => e.type === "richText" && e.name === "Headline");
      expect(headline?.type === "richText" && plainText(headline)).toBe("Plan your day");
    }
  });
});
