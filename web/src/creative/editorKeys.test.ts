import { afterEach, describe, expect, it } from "vitest";
import { editorKeysIgnored, nudgeKey, styleClipboardKey, undoRedoKey, type KeyInput } from "./editorKeys";
import { pictureTooLarge } from "./pictureLimits";
import { readArtFormat, readScreenshotsMode, writeArtFormat, writeScreenshotsMode } from "../shared/design/rememberedModes";
import { countText, fillText, STUDIO_TEXTS } from "./texts";

const key = (k: string, mods: Partial<KeyInput> = {}): KeyInput => ({
  key: k,
  code: k.length === 1 ? `Key${k.toUpperCase()}` : k,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("editor keys", () => {
  it.each([
    [key("Z", { metaKey: true, shiftKey: true }), "redo"],
    [key("y", { metaKey: true }), "redo"],
    [key("z", { ctrlKey: true }), "undo"],
    [key("z"), null],
  ])("undo/redo %#", (e, action) => expect(undoRedoKey(e)).toBe(action));

  it.each([
    [key("ç", { metaKey: true, altKey: true, code: "KeyC" }), "copyStyles"],
    [key("v", { ctrlKey: true, altKey: true }), "pasteStyles"],
    [key("C", { metaKey: true, shiftKey: true }), "copyHighlight"],
    [key("C", { metaKey: true, altKey: true, shiftKey: true }), null],
    [key("c", { altKey: true }), null],
  ])("style clipboard %#", (e, action) => expect(styleClipboardKey(e)).toBe(action));

  it.each([
    [key("ArrowRight", { shiftKey: true }), { dx: 10, dy: 0 }],
    [key("ArrowUp"), { dx: 0, dy: -1 }],
    [key("ArrowRight", { altKey: true }), null],
  ])("nudge %#", (e, move) => expect(nudgeKey(e)).toEqual(move));

  afterEach(() => document.body.replaceChildren());

  it("leaves keys to dialogs and toolbar buttons, not to buttons in the editor area", () => {
    document.body.innerHTML = `<div data-editor-keys><button id="inside">b</button></div>
      <div role="toolbar"><button id="outside">b</button></div><canvas id="canvas"></canvas>`;
    const event = (id: string) => ({ defaultPrevented: false, target: document.getElementById(id) });
    expect(editorKeysIgnored(event("inside"))).toBe(false);
    expect(editorKeysIgnored(event("outside"))).toBe(true);
    expect(editorKeysIgnored(event("canvas"))).toBe(false);
    expect(editorKeysIgnored({ ...event("canvas"), defaultPrevented: true })).toBe(true);
    document.body.insertAdjacentHTML("beforeend", `<div role="dialog"></div>`);
    expect(editorKeysIgnored(event("inside"))).toBe(true);
  });
});

describe("remembered modes", () => {
  it("reads unknown or unreadable values as the defaults and never throws on write", () => {
    const storage = window.localStorage;
    storage.setItem("talvoy:screenshots-mode:p1", "bogus");
    expect(readScreenshotsMode("p1", storage)).toBe("screenshots");
    writeScreenshotsMode("p1", "play-videos", storage);
    expect(readScreenshotsMode("p1", storage)).toBe("play-videos");
    expect(readArtFormat("p1", "header", storage)).toBe("image");
    writeArtFormat("p1", "header", "video", storage);
    expect(storage.getItem("talvoy:art-format:p1:header")).toBe("video");

    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
    } as unknown as Storage;
    expect(readScreenshotsMode("p1", broken)).toBe("screenshots");
    expect(() => writeArtFormat("p1", "search", "video", broken)).not.toThrow();
  });
});

describe("picture limits and texts", () => {
  it.each([
    [8000, 6000, true],
    [8192, 4882, false],
    [8193, 10, true],
  ])("%i × %i too large: %s", (w, h, large) => expect(pictureTooLarge(w, h)).toBe(large));

  it("fills placeholders and counts", () => {
    expect(countText(STUDIO_TEXTS.textsOutsideSafeArea, 1)).toBe("1 text outside");
    expect(countText(STUDIO_TEXTS.textsOutsideSafeArea, 3)).toBe("3 texts outside");
    expect(fillText(STUDIO_TEXTS.renderingVideo, { percent: 42 })).toBe("Rendering video… 42%");
  });
});
