import { describe, expect, it } from "vitest";
import { ZodError } from "zod";
import { ARTBOARD_COUNT_MESSAGE, assembleDesign, rememberSavedArtboard, type ArtboardCache } from "./assemble";
import {
  artboardInLanguage,
  duplicateArtboard,
  insertArtboard,
  moveArtboard,
  newBlankArtboard,
  nextArtboardName,
  referencedAssets,
  removeArtboard,
  renameArtboard,
  resetBoxInLanguage,
  setBoxInLanguage,
  setTextInLanguage,
} from "./document";
import { artboard as artboardSchema, designDocument, easing } from "../shared/design/schema";
import { plainText, replaceText, runAt, styleRange } from "./textRuns";
import { artboard, box, design, frameLayer, imageLayer, run, textLayer } from "../shared/design/testFixtures";

const bold = { fontWeight: 700 };

describe("replacing text keeps styling", () => {
  const layer = textLayer([run("Hello ", bold), run("world")]);

  it("gives inserted text the style of the character before it", () => {
    const next = replaceText(layer, "Hello big world");
    expect(next.runs.map((r) => [r.text, r.fontWeight])).toEqual([
      ["Hello big ", 700],
      ["world", 400],
    ]);
  });

  it("keeps one run in the first style for empty text; same text changes nothing", () => {
    expect(replaceText(layer, "").runs).toEqual([run("", bold)]);
    expect(replaceText(layer, "Hello world")).toBe(layer);
  });

  it("never splits a surrogate pair", () => {
    const emoji = textLayer([run("a😀b")]);
    expect(plainText(replaceText(emoji, "a😃b"))).toBe("a😃b");
  });
});

describe("styling a range", () => {
  const layer = textLayer([run("ab"), run("cd", bold)]);

  it("splits only the run it cuts and merges back to a neighbour's style", () => {
    const styled = styleRange(layer, 0, 3, { italic: true });
    expect(styled.runs.map((r) => [r.text, r.italic, r.fontWeight])).toEqual([
      ["ab", true, 400],
      ["c", true, 700],
      ["d", false, 700],
    ]);
    const back = styleRange(styled, 0, 3, { italic: false });
    expect(back.runs).toEqual(layer.runs);
  });

  it("removes a field patched with no value and ignores empty ranges", () => {
    const marked = styleRange(layer, -5, 99.7, { backgroundColor: "#ff0" });
    expect(marked.runs.every((r) => r.backgroundColor === "#ff0")).toBe(true);
    const cleared = styleRange(marked, 0, 4, { backgroundColor: undefined });
    expect(cleared.runs.some((r) => "backgroundColor" in r)).toBe(false);
    expect(styleRange(layer, 2, 2, { italic: true })).toBe(layer);
  });

  it("finds the run at a position, the last one at the end", () => {
    expect(runAt(layer.runs, 1)?.text).toBe("ab");
    expect(runAt(layer.runs, 2)?.text).toBe("cd");
    expect(runAt(layer.runs, 4)?.text).toBe("cd");
  });
});

describe("artboard operations", () => {
  it.each([
    [["Screenshot 1", "Screenshot 2 copy", "Screenshot 4"], "Screenshot", "Screenshot 5"],
    [["Screenshot 1", "Screenshot 2 copy", "Screenshot 4"], "Screenshot 3 copy copy", "Screenshot 5"],
    [["Intro", "Outro"], "Screenshot", "Screenshot 1"],
    [["screenshot"], "Screenshot", "Screenshot 2"],
    [["Hero"], "Hero copy", "Hero 2"],
    [[], "  7 copy ", "Screenshot 1"],
  ])("next name among %j from %j is %j", (names, base, expected) => {
    expect(nextArtboardName(names, base)).toBe(expected);
  });

  it("makes a blank artboard in the target's size and the theme's first colour", () => {
    const doc = design([artboard("a", "Screenshot 1")], { target: "play-phone" });
    const blank = newBlankArtboard(doc, "b");
    expect(blank).toMatchObject({ id: "b", name: "Screenshot 2", width: 1080, height: 1920, revision: 0 });
    expect(blank.background).toEqual({ kind: "solid", color: "#101827" });
  });

  it("duplicates deeply with fresh ids", () => {
    const source = { ...artboard("a", "Intro", [imageLayer("e1", "x")]), revision: 4 };
    let n = 0;
    const copy = duplicateArtboard(source, "b", undefined, () => `new-${++n}`);
    expect(copy).toMatchObject({ id: "b", name: "Intro 2", revision: 0 });
    expect(copy.elements[0]!.id).toBe("new-1");
    expect(source.elements[0]!.id).toBe("e1");
  });

  it("inserts, removes and moves without touching the edges", () => {
    const doc = design([artboard("a"), artboard("b")]);
    expect(insertArtboard(doc, artboard("c"), 7.9).artboards.map((a) => a.id)).toEqual(["a", "b", "c"]);
    expect(insertArtboard(doc, artboard("c"), -3).artboards.map((a) => a.id)).toEqual(["c", "a", "b"]);
    expect(insertArtboard(doc, artboard("a"), 0)).toBe(doc);
    const single = design([artboard("a")]);
    expect(removeArtboard(single, "a")).toBe(single);
    expect(removeArtboard(doc, "a").artboards.map((a) => a.id)).toEqual(["b"]);
    expect(moveArtboard(doc, "a", "left")).toBe(doc);
    expect(moveArtboard(doc, "b", "right")).toBe(doc);
    expect(moveArtboard(doc, "a", "right").artboards.map((a) => a.id)).toEqual(["b", "a"]);
  });

  it("renames with a cut at 80 code points and a raised revision", () => {
    const a = artboard("a", "Old");
    const long = renameArtboard(a, ` ${"x".repeat(100)} `);
    expect([long.name.length, long.revision]).toEqual([80, 1]);
    expect(renameArtboard(a, "   ")).toBe(a);
    expect(renameArtboard(a, "Old")).toBe(a);
    const emoji = renameArtboard(a, "😀".repeat(90));
    expect(Array.from(emoji.name)).toHaveLength(80);
    expect(emoji.name.endsWith("😀")).toBe(true);
  });
});

describe("language variants", () => {
  const layer = textLayer([run("Hello ", bold), run("world")]);

  it("keeps the primary box but shares opacity; reset drops the empty map", () => {
    const moved = setBoxInLanguage(layer, "de-DE", "en-US", { ...box, x: 99, opacity: 0.5 });
    expect(moved.transform).toEqual({ ...box, opacity: 0.5 });
    expect(moved.localeTransform).toEqual({ "de-DE": { x: 99, y: 20, width: 300, height: 100, rotation: 0 } });
    const shown = artboardInLanguage(artboard("a", "A", [moved]), "de-DE", "en-US").elements[0]!;
    expect(shown.transform).toEqual({ ...box, x: 99, opacity: 0.5 });
    expect("localeTransform" in resetBoxInLanguage(moved, "de-DE")).toBe(false);
  });

  it("shows a variant text in the primary styling", () => {
    const german = setTextInLanguage(layer, "de-DE", "en-US", "Hallo Welt");
    expect(german.runs).toBe(layer.runs);
    const shown = artboardInLanguage(artboard("a", "A", [german]), "de-DE", "en-US").elements[0];
    expect(shown?.type === "richText" && plainText(shown)).toBe("Hallo Welt");
  });
});

describe("referenced assets", () => {
  it("lists project assets once, in order, never builtin or local ids", () => {
    const doc = design([
      artboard("a", "A", [imageLayer("1", "p1"), frameLayer("f", { name: "Frame", screenshotAssetId: "shot" }), imageLayer("2", "local:x")]),
      artboard("b", "B", [imageLayer("3", "p1"), imageLayer("4", "builtin:y")]),
    ]);
    doc.shelf = { elements: [imageLayer("5", "p2")], revision: 0 };
    expect(referencedAssets(doc)).toEqual(["p1", "shot", "p2"]);
  });
});

describe("schemas", () => {
  it("drops unknown keys but refuses them in strict records", () => {
    const parsed = artboardSchema.parse({ ...artboard("a"), extra: 1 });
    expect("extra" in parsed).toBe(false);
    const strict = easing.safeParse({ steps: 4, extra: 1 });
    expect(strict.success).toBe(false);
    expect(strict.error?.issues[0]).toMatchObject({ code: "unrecognized_keys" });
  });

  it("reports path and code of a failing field", () => {
    const result = designDocument.safeParse(design(Array.from({ length: 21 }, (_, i) => artboard(`a${i}`))));
    expect(result.error?.issues[0]).toMatchObject({ path: ["artboards"], code: "too_big" });
    const bad = designDocument.safeParse(design([{ ...artboard("a"), width: 0 }]));
    expect(bad.error?.issues[0]).toMatchObject({ path: ["artboards", 0, "width"], code: "too_small" });
  });
});

describe("assembling a stored design", () => {
  const row = { _id: "row1", schemaVersion: 1, projectId: "p1", locale: "en-US", target: "iphone-69-portrait" };
  const stored = (id: string, revision: number, doc: unknown) => ({ _id: `r-${id}`, revision, document: doc });

  it("uses the default theme and the row id when the row lacks them", () => {
    const cache: ArtboardCache = new Map();
    const out = assembleDesign({ design: row, artboards: [stored("a", 1, artboard("a"))] }, null, cache);
    expect(out.document.id).toBe("row1");
    expect(out.document.theme.headlineFont).toBe("Inter");
    expect(out.document.shelf).toEqual({ elements: [], revision: 0 });
    expect(out.rows.get("a")).toEqual({ rowId: "r-a", revision: 1 });
    const withId = assembleDesign({ design: { ...row, documentId: "doc9" }, artboards: [stored("a", 1, artboard("a"))] }, null, cache);
    expect(withId.document.id).toBe("doc9");
  });

  it("reuses cached artboards and forgets rows that went away", () => {
    const cache: ArtboardCache = new Map();
    const rows = [stored("a", 1, artboard("a")), stored("b", 1, artboard("b"))];
    const first = assembleDesign({ design: row, artboards: rows }, null, cache);
    const second = assembleDesign({ design: row, artboards: rows.slice(0, 1) }, null, cache);
    expect(second.document.artboards[0]).toBe(first.document.artboards[0]);
    expect([...cache.keys()]).toEqual(["r-a"]);
    const saved = rememberSavedArtboard(cache, "r-a", first.document.artboards[0]!, 2);
    const third = assembleDesign({ design: row, artboards: [stored("a", 2, {})] }, null, cache);
    expect(third.document.artboards[0]).toBe(saved);
    expect(saved.revision).toBe(2);
  });

  it("repairs empty run lists and reports them, again from the cache", () => {
    const broken = artboard("a", "A", [textLayer([])]);
    const cache: ArtboardCache = new Map();
    const out = assembleDesign({ design: row, artboards: [stored("a", 1, broken)] }, null, cache);
    const layer = out.document.artboards[0]!.elements[0]!;
    expect(layer.type === "richText" && layer.runs).toEqual([
      { text: "", fill: { kind: "solid", color: "#ffffff" }, fontFamily: "Inter", fontSize: 48, fontWeight: 600, italic: false, underline: false },
    ]);
    expect(out.repaired).toEqual(["a"]);
    expect(assembleDesign({ design: row, artboards: [stored("a", 1, broken)] }, null, cache).repaired).toEqual(["a"]);
  });

  it("fails on bad artboards and counts", () => {
    expect(() => assembleDesign({ design: row, artboards: [] }, null, new Map())).toThrow(ARTBOARD_COUNT_MESSAGE);
    expect(() => assembleDesign({ design: row, artboards: [stored("a", 1, { id: "a" })] }, null, new Map())).toThrow(ZodError);
    const unknownTarget = { ...row, target: "fridge" };
    expect(() => assembleDesign({ design: unknownTarget, artboards: [stored("a", 1, artboard("a"))] }, null, new Map())).toThrow(ZodError);
  });
});
