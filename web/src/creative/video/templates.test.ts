import { describe, expect, it } from "vitest";
import { checkCreativeVideo } from "../videoDocument";
import { newVideoDocument } from "./editorDocument";
import { buildTemplate, templateLengthsAdjusted, toggleTemplateItem, type TemplateChoice } from "./templates";
import { item } from "./testFixtures";

const ids = () => {
  let n = 0;
  return () => `t${++n}`;
};
const choice = (extra: Partial<TemplateChoice>): TemplateChoice => ({
  style: "intro",
  length: 15,
  items: [],
  headline: "Plan your day",
  invitation: "Try it today",
  language: "en-US",
  ...extra,
});

describe("templates", () => {
  it("benefits, 15 s, three images for Google Play: three 4-s zooming scenes and a 3-s card", () => {
    const built = buildTemplate(newVideoDocument("play"), choice({ style: "benefits", items: [item("a"), item("b"), item("c")] }), ids());
    expect(built.ok).toBe(true);
    if (!built.ok) return;
    const scenes = built.document.scenes;
    expect(scenes.map((s) => [s.kind, s.duration, s.motion])).toEqual([
      ["image", 4, "zoom"],
      ["image", 4, "zoom"],
      ["image", 4, "zoom"],
      ["card", 3, "none"],
    ]);
    expect(scenes[0]!.text).toEqual({ "en-US": "Plan your day" });
    expect(scenes[3]).toMatchObject({ text: { "en-US": "Try it today" }, style: { layout: "card", backgroundEnd: "#312e81" } });
    expect(checkCreativeVideo(built.document).ok).toBe(true);
  });

  it("App Store preview, 30 s, recordings of 10 and 20 s: 10 and 15 s, no card, lengths adjusted", () => {
    const items = [item("r1", { kind: "video", duration: 10 }), item("r2", { kind: "video", duration: 20 })];
    const doc = newVideoDocument("apple", "preview");
    const built = buildTemplate(doc, choice({ length: 30, items }), ids());
    expect(built.ok && built.document.scenes.map((s) => [s.kind, s.duration, s.style?.layout, s.style?.fit])).toEqual([
      ["video", 10, "full", "cover"],
      ["video", 15, "full", "cover"],
    ]);
    expect(templateLengthsAdjusted({ length: 30, items, style: "intro" })).toBe(true);
  });

  it("sets an ad format's size and fails without media", () => {
    const built = buildTemplate(newVideoDocument("ads"), choice({ items: [item("a")], size: { width: 1080, height: 1080 } }), ids());
    expect(built.ok && [built.document.width, built.document.height]).toEqual([1080, 1080]);
    expect(buildTemplate(newVideoDocument("play"), choice({}), ids())).toEqual({ ok: false, message: "Choose at least one media file" });
  });

  it.each([
    [["a", "b", "c"], "d", "intro", ["b", "c", "d"]],
    [["a", "b"], "a", "intro", ["b"]],
    [["a"], "b", "demo", ["b"]],
  ] as const)("selection %j with %s (%s) → %j", (chosen, id, style, want) => {
    expect(toggleTemplateItem(chosen, id, style)).toEqual(want);
  });
});
