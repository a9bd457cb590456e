import { describe, expect, it } from "vitest";
import { videoKeyAction } from "./videoKeys";

const key = (k: string, mods: Partial<KeyboardEvent> = {}) => ({ key: k, code: "", metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, ...mods });
const video = { hasScenes: true, total: 10, playhead: 9.5 };

describe("video editor keys", () => {
  it.each([
    [key("z", { ctrlKey: true }), { kind: "undo" }],
    [key("Z", { metaKey: true, shiftKey: true }), { kind: "redo" }],
    [key("ArrowRight", { shiftKey: true }), { kind: "seek", time: 10 }],
    [key("ArrowLeft", { shiftKey: true }), { kind: "seek", time: 8.5 }],
    [key("Home"), { kind: "seek", time: 0 }],
    [key("End"), { kind: "seek", time: 10 }],
    [key(" "), { kind: "togglePlay" }],
    [key("y", { ctrlKey: true }), null],
  ])("%o on the page → %o", (e, action) => {
    expect(videoKeyAction(e, document.body, video)).toEqual(action);
  });

  it("moves one frame without Shift", () => {
    const action = videoKeyAction(key("ArrowLeft"), document.body, video);
    expect(action?.kind === "seek" && action.time).toBeCloseTo(9.5 - 1 / 30);
  });

  it("leaves keys to fields, dialogs and buttons, and needs scenes to move", () => {
    const input = document.createElement("input");
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const inner = dialog.appendChild(document.createElement("span"));
    const button = document.createElement("button");
    expect(videoKeyAction(key("z", { ctrlKey: true }), input, video)).toBeNull();
    expect(videoKeyAction(key("Home"), inner, video)).toBeNull();
    expect(videoKeyAction(key(" "), button, video)).toBeNull();
    expect(videoKeyAction(key("ArrowRight", {}), button, video)).toEqual({ kind: "seek", time: 9.5 + 1 / 30 });
    expect(videoKeyAction(key("End"), document.body, { ...video, hasScenes: false })).toBeNull();
  });
});
