import { describe, expect, it } from "vitest";
import { newVideoDocument } from "./editorDocument";
import { chooseMedia, mergeMedia, pickerItemDisabled, pickerItems, roleFilter, SAME_KIND_MESSAGE, applyImported, type PickContext, type PickerRole } from "./mediaPicker";
import { film, item, scene } from "./testFixtures";

const context = (role: PickerRole, extra: Partial<PickContext> = {}): PickContext => ({
  role,
  activeScene: undefined,
  language: "en-US",
  primaryLanguage: "en-US",
  newId: () => "new",
  ...extra,
});

const media = [
  item("shot", { kind: "screenshot", fileName: "Home.PNG" }),
  item("rec", { kind: "video", mimeType: "video/mp4", fileName: "demo.mp4" }),
  item("song", { kind: "audio", mimeType: "audio/mpeg", fileName: "song.mp3" }),
  item("gone", { missing: true, url: undefined, fileName: "gone.png" }),
  item("pending", { url: undefined, fileName: "pending.png" }),
];

describe("the picker's grid", () => {
  it.each([
    ["scene", "", ["shot", "rec", "gone"]],
    ["music", "", ["song"]],
    ["logo", "", ["shot", "gone"]],
    ["scene", "home", ["shot"]],
  ] as const)("role %s with search %j shows %j", (role, search, ids) => {
    expect(pickerItems(media, role, search).map((m) => m._id)).toEqual(ids);
  });

  it("opens each role with its filter", () => {
    expect([roleFilter("scene", undefined), roleFilter("music", undefined), roleFilter("replace", scene("v", { kind: "video" })), roleFilter("replace", scene("i"))]).toEqual(["", "audio", "video", "image"]);
  });

  it("disables missing items, items without a file, and new scenes once less than 0.5 s is free", () => {
    const full = film([scene("a", { duration: 29.6 })]);
    expect(pickerItemDisabled(media[3]!, "scene", film([]), false)).toBe(true);
    expect(pickerItemDisabled(media[4]!, "scene", film([]), false)).toBe(true);
    expect(pickerItemDisabled(media[0]!, "scene", full, false)).toBe(true);
    expect(pickerItemDisabled(media[0]!, "replace", full, false)).toBe(false);
    expect(pickerItemDisabled(media[2]!, "music", full, false)).toBe(false);
  });
});

describe("choosing an item", () => {
  it("makes an audio item the music with the default settings, whatever the role", () => {
    const outcome = chooseMedia(film([]), media[2]!, context("scene"));
    expect(outcome).toMatchObject({ kind: "changed", document: { music: { assetId: "song", volume: 0.3, fadeIn: 0.5, fadeOut: 0.5 }, scenes: [] } });
  });

  it("ignores a missing item and refuses a replacement of another kind", () => {
    expect(chooseMedia(film([]), media[3]!, context("scene")).kind).toBe("ignored");
    const image = scene("a");
    expect(chooseMedia(film([image]), media[1]!, context("replace", { activeScene: image }))).toEqual({ kind: "refused", message: SAME_KIND_MESSAGE });
  });

  it("replaces a secondary language's media without touching the primary language", () => {
    const image = scene("a", { assetId: "base" });
    const outcome = chooseMedia(film([image]), media[0]!, context("replace", { activeScene: image, language: "de-DE" }));
    expect(outcome.kind === "changed" && outcome.document.scenes[0]).toMatchObject({ assetId: "base", localizedAssetIds: { "de-DE": "shot" } });
    const primary = chooseMedia(film([image]), media[0]!, context("replace", { activeScene: image }));
    expect(primary.kind === "changed" && primary.document.scenes[0]).toMatchObject({ assetId: "shot", localizedAssetIds: { "en-US": "shot" } });
  });

  it("sets the logo of the active scene", () => {
    const image = scene("a");
    const outcome = chooseMedia(film([image]), media[0]!, context("logo", { activeScene: image }));
    expect(outcome.kind === "changed" && outcome.document.scenes[0]!.logoAssetId).toBe("shot");
  });

  it("appends a scene that becomes active, with the playhead after the old total", () => {
    const outcome = chooseMedia(film([scene("a", { duration: 4 })]), item("x", { kind: "video", duration: 12 }), context("scene"));
    expect(outcome).toMatchObject({ kind: "changed", activeSceneId: "new", playhead: 4.35 });
    expect(outcome.kind === "changed" && outcome.document.scenes[1]).toMatchObject({ kind: "video", duration: 5, assetId: "x" });
  });
});

describe("using an imported file", () => {
  it("turns music imported in the role scene into the music, not a scene", () => {
    const outcome = applyImported(film([]), { id: "m", fileName: "a.mp3", mimeType: "audio/mpeg", duration: 40 }, context("scene"));
    expect(outcome).toMatchObject({ kind: "changed", document: { scenes: [], music: { assetId: "m" } } });
  });

  it("adds a recording for its probed length, and leaves a file in the media when the video is full", () => {
    const outcome = applyImported(newVideoDocument("apple", "preview"), { id: "r", fileName: "a.mov", mimeType: "video/quicktime", duration: 2.5 }, context("scene"));
    expect(outcome.kind === "changed" && outcome.document.scenes[0]).toMatchObject({ kind: "video", duration: 2.5 });
    const full = film([scene("a", { duration: 30 })]);
    expect(applyImported(full, { id: "i", fileName: "a.png", mimeType: "image/png", duration: 0 }, context("scene")).kind).toBe("ignored");
  });
});

it("the media list waits for the document's own media, and their answers win", () => {
  expect(mergeMedia([item("a")], null)).toBeNull();
  expect(mergeMedia([item("a"), item("b")], [item("a", { missing: true })])).toEqual([item("a", { missing: true }), item("b")]);
});
