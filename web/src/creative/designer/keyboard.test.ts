import { afterEach, describe, expect, it } from "vitest";
import { editorKeyAction, type KeyContext } from "./keyboard";

const base: KeyContext = { suspended: false, assetsPanelOpen: false, cropMode: false };

function press(init: KeyboardEventInit, target: Element = document.body, context: Partial<KeyContext> = {}) {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, "target", { value: target });
  return editorKeyAction(event, { ...base, ...context })?.kind ?? null;
}

function mount(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body.firstElementChild as HTMLElement;
}

afterEach(() => (document.body.innerHTML = ""));

describe("designer keys", () => {
  it.each([
    [{ key: "z", ctrlKey: true }, "undo"],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    [{ key: "y", metaKey: true }, "redo"],
    [{ key: "Delete" }, "delete"],
    [{ key: "d", ctrlKey: true }, "duplicate"],
    [{ key: "c", ctrlKey: true }, "copy"],
    [{ key: "v", ctrlKey: true }, "paste"],
    [{ key: "ç", code: "KeyC", ctrlKey: true, altKey: true }, "copyStyles"],
    [{ key: "V", code: "KeyV", ctrlKey: true, shiftKey: true }, "pasteHighlight"],
    [{ key: "ArrowLeft", shiftKey: true }, "nudge"],
    [{ key: "ArrowLeft", altKey: true }, null],
    [{ key: "Escape" }, "clearSelection"],
    [{ key: " " }, "hand"],
  ])("%o → %s", (init, action) => {
    expect(press(init)).toBe(action);
  });

  it("nudges by 10 with Shift", () => {
    const event = new KeyboardEvent("keydown", { key: "ArrowDown", shiftKey: true });
    expect(editorKeyAction(event, base)).toEqual({ kind: "nudge", dx: 0, dy: 10 });
  });

  it("leaves keys to fields, dialogs and buttons outside the editor", () => {
    const field = mount("<textarea></textarea>");
    expect(press({ key: "z", ctrlKey: true }, field)).toBeNull();
    expect(press({ key: "Backspace" }, field)).toBeNull();
    expect(press({ key: "c", code: "KeyC", ctrlKey: true, altKey: true }, field)).toBe("copyStyles");

    const canvasText = mount('<textarea data-fabric="textarea"></textarea>');
    expect(press({ key: "z", ctrlKey: true }, canvasText)).toBe("undo");

    const button = mount("<button>Export</button>");
    expect(press({ key: "Delete" }, button)).toBeNull();
    const ownButton = mount("<div data-editor-keys><button>Layer</button></div>").querySelector("button")!;
    expect(press({ key: "Delete" }, ownButton)).toBe("delete");

    mount('<div role="dialog"></div>');
    expect(press({ key: "z", ctrlKey: true })).toBeNull();
  });

  it("follows the designer's modes", () => {
    expect(press({ key: "v", ctrlKey: true }, document.body, { assetsPanelOpen: true })).toBeNull();
    expect(press({ key: "Enter" }, document.body, { cropMode: true })).toBe("leaveCrop");
    expect(press({ key: "Escape" }, document.body, { cropMode: true })).toBe("leaveCrop");
    expect(press({ key: "z", ctrlKey: true }, document.body, { suspended: true })).toBeNull();
  });
});
