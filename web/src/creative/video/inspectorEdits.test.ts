import { describe, expect, it } from "vitest";
import { DEFAULT_SCENE_STYLE } from "../videoDocument";
import {
  canDuplicateScene,
  duplicateScene,
  durationLimit,
  moveScene,
  recordingFit,
  removeScene,
  removeStyleMember,
  sourceChoice,
  withStyle,
} from "./inspectorEdits";
import { film, item, scene } from "./testFixtures";

describe("scene edits of the inspector", () => {
  const doc = film([scene("a", { duration: 10 }), scene("b", { duration: 12 }), scene("c", { duration: 5 })], { posterTime: 4 });

  it("moves, duplicates right after, and removes with the poster reset", () => {
    expect(moveScene(doc, "a", -1)).toBe(doc);
    expect(moveScene(doc, "a", 1).scenes.map((s) => s.id)).toEqual(["b", "a", "c"]);
    expect(duplicateScene(doc, "a", "n").scenes.map((s) => s.id)).toEqual(["a", "n", "b", "c"]);
    expect(removeScene(doc, "b")).toMatchObject({
      posterTime: 0,
      scenes: [{ id: "a" }, { id: "c" }],
    });
  });

  it("limits durations and copies to what is free", () => {
    expect(durationLimit(doc, doc.scenes[1]!)).toBe(15);
    expect(canDuplicateScene(doc, doc.scenes[0]!)).toBe(false);
    expect(canDuplicateScene(doc, doc.scenes[2]!)).toBe(false);
    expect(canDuplicateScene(film([scene("a", { duration: 3 })]), scene("a", { duration: 3 }))).toBe(true);
  });

  it("writes the default style under the scene's own before each change", () => {
    const plain = scene("a");
    expect(withStyle(plain, { fontSize: 8 }).style).toEqual({
      ...DEFAULT_SCENE_STYLE,
      fontSize: 8,
    });
    const styled = scene("a", {
      style: {
        ...DEFAULT_SCENE_STYLE,
        layout: "full",
        backgroundEnd: "#312e81",
      },
    });
    expect(withStyle(styled, { color: "#000000" }).style).toMatchObject({
      layout: "full",
      color: "#000000",
      backgroundEnd: "#312e81",
    });
    expect(removeStyleMember(styled, "backgroundEnd").style).not.toHaveProperty("backgroundEnd");
  });

  it.each([
    [{ duration: 5, trimStart: 0 }, 8, null],
    [{ duration: 5, trimStart: 2 }, 6, { duration: 4, possible: true }],
    [{ duration: 5, trimStart: 3 }, 3.2, { duration: 0.2, possible: false }],
  ])("a recording scene %o of a %f-s recording needs %o", (timing, length, fit) => {
    expect(recordingFit(scene("v", { kind: "video", ...timing }), length)).toEqual(fit);
  });
});

describe("the source drop-down", () => {
  const media = [item("base"), item("de"), item("gone", { missing: true }), item("rec", { kind: "video" })];

  it("shows the language's media while the base media is usable, and the base media otherwise", () => {
    const localized = scene("a", {
      assetId: "base",
      localizedAssetIds: { "de-DE": "de" },
    });
    expect(sourceChoice(localized, "de-DE", media)).toMatchObject({
      value: "de",
      editsBase: false,
      unlisted: false,
    });
    const broken = scene("a", {
      assetId: "gone",
      localizedAssetIds: { "de-DE": "de" },
    });
    const choice = sourceChoice(broken, "de-DE", media);
    expect(choice).toMatchObject({ value: "gone", editsBase: true });
    expect(choice.options).toEqual([
      { id: "base", label: "base.png", disabled: false },
      { id: "de", label: "de.png", disabled: false },
      { id: "gone", label: "gone.png (File unavailable)", disabled: true },
    ]);
    expect(sourceChoice(scene("a", { assetId: "elsewhere" }), "en-US", media).unlisted).toBe(true);
  });
});
