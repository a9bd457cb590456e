import { describe, expect, it } from "vitest";
import { checkCreativeVideo, videoLength } from "../videoDocument";
import { newVideoDocument } from "./editorDocument";
import {
  appendDesignScenes,
  appendMediaScene,
  appendTitleCard,
  canAddScene,
  canAddTitleCard,
  moveSceneBefore,
  replaceSceneMedia,
  setTotalLength,
} from "./sceneEdits";
import { film, item, scene } from "./testFixtures";

const ids = () => {
  let n = 0;
  return () => `s${++n}`;
};

describe("adding media scenes", () => {
  it("a 12-s recording in an empty App Store preview makes a 5-s video scene", () => {
    const added = appendMediaScene(newVideoDocument("apple", "preview"), item("rec", { kind: "video", duration: 12 }), "n");
    expect(added).toMatchObject({ ok: true, scene: { kind: "video", duration: 5, assetId: "rec" }, playhead: 0.35 });
  });

  it("an image when 27 of 30 s are used gets 3 s", () => {
    const doc = film([scene("a", { duration: 25 }), scene("b", { duration: 2 })]);
    const added = appendMediaScene(doc, item("img"), "n");
    expect(added).toMatchObject({ ok: true, scene: { duration: 3 }, playhead: 27.35 });
  });

  it("an ad scene gets the default style", () => {
    const added = appendMediaScene(newVideoDocument("ads"), item("img"), "n");
    expect(added.ok && added.scene.style?.layout).toBe("device");
  });

  it.each([29.6, 30])("refuses a scene when the total is %f of 30 s, keeping the document valid", (used) => {
    const doc = film([scene("a", { duration: used })]);
    expect(canAddScene(doc)).toBe(false);
    expect(appendMediaScene(doc, item("img"), "n").ok).toBe(false);
    expect(checkCreativeVideo(doc).ok).toBe(true);
  });

  it("refuses at 30 scenes", () => {
    const doc = film(Array.from({ length: 30 }, (_, i) => scene(`s${i}`, { duration: 0.5 })));
    expect(appendMediaScene(doc, item("img"), "n").ok).toBe(false);
  });

  it("a scene added with exactly 0.5 s free keeps the video at its maximum", () => {
    const added = appendMediaScene(film([scene("a", { duration: 29.5 })]), item("img"), "n");
    expect(added.ok && checkCreativeVideo(added.document).ok).toBe(true);
  });
});

describe("title cards", () => {
  it("appends a centred 3-s card and raises the version", () => {
    const added = appendTitleCard(film([scene("a")], { schemaVersion: 1 }), "c");
    expect(added).toMatchObject({ ok: true, scene: { kind: "card", duration: 3, style: { layout: "card", textPosition: "center" } } });
    expect(added.ok && added.document.schemaVersion).toBe(2);
  });

  it.each([
    ["an App Store preview", { ...newVideoDocument("apple", "preview"), scenes: [scene("a")] }, false],
    ["27 s used", film([scene("a", { duration: 27 })]), true],
    ["27.5 s used", film([scene("a", { duration: 27.5 })]), false],
  ])("with %s allowed: %s", (_, doc, allowed) => {
    expect(canAddTitleCard(doc)).toBe(allowed);
  });
});

describe("designs as scenes", () => {
  it("eight 5-s artboards fill an empty 30-s video with six scenes, skipping excluded ones", () => {
    const artboards = [{ id: "x", excluded: true }, ...Array.from({ length: 8 }, (_, i) => ({ id: `a${i}`, motion: { duration: 5 } }))];
    const result = appendDesignScenes(film([]), "ios-phone", artboards, ids());
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.document.scenes.map((s) => s.design?.artboardId)).toEqual(["a0", "a1", "a2", "a3", "a4", "a5"]);
    expect(result.firstSceneId).toBe("s1");
    expect(checkCreativeVideo(result.document).ok).toBe(true);
  });

  it("fails when nothing fits", () => {
    const result = appendDesignScenes(film([scene("a", { duration: 29.8 })]), "t", [{ id: "a" }], ids());
    expect(result).toEqual({ ok: false, message: "Arrange scenes, add motion and choose a transition. Maximum length: 30 seconds." });
  });
});

describe("the length control", () => {
  const doc = film([scene("a", { duration: 18 }), scene("b", { duration: 6 })]);
  it.each([
    [20, 2],
    [10, 0.5],
    [40, 12],
    [24.04, 6],
  ])("length %f sets the last scene to %f s", (wanted, last) => {
    expect(setTotalLength(doc, wanted).scenes.at(-1)!.duration).toBe(last);
  });

  it("leaves an empty video alone", () => {
    expect(setTotalLength(film([]), 10)).toEqual(film([]));
  });
});

describe("reordering and media", () => {
  const doc = film([scene("a"), scene("b"), scene("c")]);
  it.each([
    ["c", "a", ["c", "a", "b"]],
    ["a", "c", ["b", "a", "c"]],
    ["a", "a", ["a", "b", "c"]],
    ["a", "missing", ["a", "b", "c"]],
  ])("dragging %s onto %s gives %j", (dragged, target, order) => {
    const moved = moveSceneBefore(doc, dragged, target);
    expect(moved.scenes.map((s) => s.id)).toEqual(order);
    expect(videoLength(moved)).toBe(15);
  });

  it("replacing media in a secondary language leaves the primary media", () => {
    const replaced = replaceSceneMedia(doc, "b", "new", "de-DE", "en-US");
    expect(replaced.scenes[1]).toMatchObject({ assetId: "m-b", localizedAssetIds: { "de-DE": "new" } });
    expect(replaceSceneMedia(doc, "b", "new", "en-US", "en-US").scenes[1]!.assetId).toBe("new");
  });
});
