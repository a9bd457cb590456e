import { describe, expect, it } from "vitest";
import {
  appearedVideo,
  autosaveDelay,
  canAutosave,
  commitEdit,
  draftKey,
  emptyHistory,
  isConflict,
  newVideoDocument,
  nextVideoName,
  purposeOfSize,
  readDraft,
  remoteToTake,
  saveRefusal,
  stepHistory,
  unavailableSource,
  writeDraft,
} from "./editorDocument";
import { film, item, scene } from "./testFixtures";

describe("new documents", () => {
  it.each([
    ["ads", undefined, "preview", 1080, 1920],
    ["play", undefined, "preview", 1920, 1080],
    ["apple", "header", "header", 3840, 1646],
    ["apple", "search", "search", 3840, 2560],
    ["apple", "preview", "preview", 886, 1920],
  ] as const)("%s %s is %s at %i × %i", (store, purpose, wantPurpose, width, height) => {
    const doc = newVideoDocument(store, purpose);
    expect(doc).toMatchObject({ store, purpose: wantPurpose, width, height, schemaVersion: 2, fps: 30, scenes: [], music: null });
  });

  it.each([
    [3840, 1646, "header"],
    [1920, 1280, "search"],
    [886, 1920, "preview"],
  ] as const)("a saved %i × %i video belongs to %s", (w, h, purpose) => {
    expect(purposeOfSize(w, h)).toBe(purpose);
  });
});

describe("history", () => {
  it("the 101st edit drops the oldest step, and redo is cleared by an edit", () => {
    let doc = film([scene("a")]);
    let history = emptyHistory();
    const first = doc;
    for (let i = 1; i <= 101; i++) {
      const next = film([scene("a", { duration: 0.5 + i / 100 })]);
      ({ document: doc, history } = commitEdit(doc, next, history, "a"));
    }
    expect(history.undo).toHaveLength(100);
    expect(history.undo[0]).not.toBe(first);
    const undone = stepHistory(doc, history)!;
    expect(undone.history.redo).toEqual([doc]);
    expect(commitEdit(undone.document, doc, undone.history, null).history.redo).toEqual([]);
    const redone = stepHistory(undone.document, undone.history, true)!;
    expect(redone.document).toBe(doc);
    expect(stepHistory(doc, emptyHistory())).toBeNull();
  });

  it("moves the playhead into the active scene and raises the version for new features", () => {
    const next = film([scene("a"), scene("b", { kind: "card", assetId: "" })], { schemaVersion: 1 });
    const committed = commitEdit(film([scene("a")]), next, emptyHistory(), "b");
    expect(committed.playhead).toBeCloseTo(5.35);
    expect(committed.document.schemaVersion).toBe(2);
    expect(commitEdit(next, next, emptyHistory(), "gone").playhead).toBeCloseTo(0.35);
    expect(commitEdit(next, film([]), emptyHistory(), "a").playhead).toBe(0);
  });
});

describe("autosave", () => {
  it.each([
    [1, null, 0, 5_000],
    [2, null, 0, 10_000],
    [3, null, 0, 20_000],
    [5, null, 0, 60_000],
    [12, null, 0, 60_000],
    [0, null, 1_000_000, 5_000],
    [0, 100_000, 110_000, 20_000],
    [0, 100_000, 128_000, 5_000],
  ])("after %i failures, last save %s, now %i: waits %i ms", (failures, last, now, wait) => {
    expect(autosaveDelay(failures, last, now)).toBe(wait);
  });

  const ready = { name: "Video 1", dirty: true, busy: false, saving: false, conflict: false, sceneCount: 1 };
  it.each([
    [{}, true],
    [{ name: "  " }, false],
    [{ dirty: false }, false],
    [{ busy: true }, false],
    [{ saving: true }, false],
    [{ conflict: true }, false],
    [{ sceneCount: 0 }, false],
  ])("with %o runs: %s", (change, runs) => {
    expect(canAutosave({ ...ready, ...change })).toBe(runs);
  });

  it("recognises a conflict by its text", () => {
    expect(isConflict("Video changed on another device. Reload it.")).toBe(true);
    expect(isConflict("Network unreachable")).toBe(false);
  });
});

describe("naming a new video", () => {
  it.each([
    [[], "Video 1"],
    [["Video 1", "Video 2"], "Video 3"],
    [["Video 2", "Video 2 copy", "Video"], "Video 1"],
    [["Video 1", "Video 3", "Video x"], "Video 2"],
  ])("with %j listed: %s", (names, want) => {
    expect(nextVideoName(names)).toBe(want);
  });
});

describe("a video appearing in the list", () => {
  const empty = { bound: false, dirty: false, sceneCount: 0 };
  it.each([
    ["the first look, after a restart: the newest", null, empty, "b"],
    ["a new one while empty", ["a"], empty, "b"],
    ["while a video is bound", ["a"], { ...empty, bound: true }, null],
    ["while dirty", ["a"], { ...empty, dirty: true }, null],
    ["while scenes exist", ["a"], { ...empty, sceneCount: 1 }, null],
  ] as const)("%s opens %s", (_, seen, editor, opened) => {
    expect(appearedVideo(seen, ["a", "b"], editor)).toBe(opened);
  });

  it.each([
    ["the video the user was on", "a", "a"],
    ["the newest when that one is gone", "gone", "b"],
  ])("the first look opens %s", (_, remembered, opened) => {
    expect(appearedVideo(null, ["a", "b"], empty, remembered)).toBe(opened);
    expect(appearedVideo(null, [], empty, remembered)).toBeNull();
  });
});

describe("local draft", () => {
  it.each([
    ["p1", "apple", "preview", "creative-draft:p1:preview"],
    ["p1", "apple", undefined, "creative-draft:p1"],
    ["p1", "play", undefined, "creative-draft:p1:play"],
    ["p1", "ads", "preview", "creative-draft:p1:ads:preview"],
  ] as const)("%s %s %s → %s", (project, store, purpose, key) => {
    expect(draftKey(project, store, purpose)).toBe(key);
  });

  it("takes a matching draft, round-tripping its binding", () => {
    const doc = film([scene("a")]);
    const selected = { id: "v1", name: "Video 1", revision: 3, document: doc };
    writeDraft(localStorage, "k", { film: doc, name: "Mine", selected });
    expect(readDraft(localStorage, "k", "play")).toEqual({ film: doc, name: "Mine", selected });
  });

  it("an ads draft is not taken by the App Store editor, nor a header draft by the preview editor", () => {
    writeDraft(localStorage, "ads", { film: { ...newVideoDocument("ads"), scenes: [scene("a")] }, name: "Ad", selected: null });
    expect(readDraft(localStorage, "ads", "apple", "preview")).toBeNull();
    const header = { ...newVideoDocument("apple", "header"), scenes: [scene("a")] };
    writeDraft(localStorage, "h", { film: header, name: "H", selected: null });
    expect(readDraft(localStorage, "h", "apple", "preview")).toBeNull();
    expect(readDraft(localStorage, "h", "apple", "header")?.name).toBe("H");
  });

  it.each([
    ["not JSON", "{oops"],
    ["an invalid document", JSON.stringify({ film: { ...film([]), fps: 24 }, name: "x", selected: null })],
  ])("copies %s aside and takes nothing", (_, text) => {
    localStorage.setItem("bad", text);
    expect(readDraft(localStorage, "bad", "play")).toBeNull();
    expect(localStorage.getItem("bad:unreadable")).toBe(text);
  });

  it("reports a refused write instead of throwing", () => {
    const full = { setItem: () => { throw new Error("quota"); } } as unknown as Storage;
    expect(writeDraft(full, "k", { film: film([]), name: "x", selected: null })).toBe(false);
  });
});

describe("remote changes", () => {
  const bound = { id: "v1", name: "Video 1", revision: 2, document: film([scene("a")]) };
  const live = { _id: "v1", name: "Renamed", revision: 3, document: film([scene("b")]) };
  it.each([
    ["newer while clean", live, { dirty: false, saving: false }, true],
    ["newer while dirty", live, { dirty: true, saving: false }, false],
    ["newer while saving", live, { dirty: false, saving: true }, false],
    ["same revision", { ...live, revision: 2 }, { dirty: false, saving: false }, false],
    ["invalid", { ...live, document: { scenes: [] } }, { dirty: false, saving: false }, false],
  ])("%s taken: %s", (_, copy, state, taken) => {
    const got = remoteToTake(copy, bound, state);
    expect(got !== null).toBe(taken);
    if (taken) expect(got).toMatchObject({ name: "Renamed", revision: 3 });
  });
});

describe("unavailable sources", () => {
  const media = [item("m-a"), item("m-b"), item("gone", { missing: true }), item("tune", { kind: "audio", url: undefined })];

  it("names the first scene and language with an unavailable file", () => {
    const doc = film([scene("a"), scene("b", { localizedAssetIds: { "de-DE": "gone" } })]);
    expect(unavailableSource(doc, media, "en-US")).toMatchObject({
      kind: "scene",
      sceneIndex: 1,
      message: "Scene 2 (de-DE) has an unavailable file. Replace its source or remove the scene.",
    });
    expect(unavailableSource(doc, null, "en-US")).toBeNull();
  });

  it("refuses to save with the music file gone until it is removed", () => {
    const withMusic = film([scene("a")], { music: { assetId: "tune", volume: 1, fadeIn: 0, fadeOut: 0 } });
    expect(saveRefusal(withMusic, media, "en-US")).toBe(
      "The music file is unavailable. Replace it or choose No music in Video settings.",
    );
    expect(saveRefusal({ ...withMusic, music: null }, media, "en-US")).toBeNull();
  });
});
