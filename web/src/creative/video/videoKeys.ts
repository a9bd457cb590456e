// The video editor's window-wide keys: undo and redo, moving the playhead, play and pause.
import { isEditableTarget, type KeyInput } from "../editorKeys";

export type VideoKeyAction = { kind: "undo" } | { kind: "redo" } | { kind: "seek"; time: number } | { kind: "togglePlay" };

const FRAME = 1 / 30;
const NOT_FOR_SPACE =
  'button, a, input, textarea, select, [contenteditable="true"], [role="slider"], [role="switch"], ' +
  '[role="menuitem"], [role="option"], [role="tab"], [role="dialog"], [role="alertdialog"]';

/** Whether the key belongs to a field or dialog rather than the editor. */
export function videoKeysIgnored(target: EventTarget | null): boolean {
  if (isEditableTarget(target)) return true;
  return target instanceof Element && target.closest('[role="dialog"], [role="alertdialog"]') !== null;
}

export function videoKeyAction(
  e: KeyInput,
  target: EventTarget | null,
  video: { hasScenes: boolean; total: number; playhead: number },
): VideoKeyAction | null {
  if (videoKeysIgnored(target)) return null;
  if ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === "z") return { kind: e.shiftKey ? "redo" : "undo" };
  if (!video.hasScenes || e.metaKey || e.ctrlKey || e.altKey) return null;
  const clamp = (t: number) => Math.min(video.total, Math.max(0, t));
  const step = e.shiftKey ? 1 : FRAME;
  switch (e.key) {
    case "ArrowLeft":
      return { kind: "seek", time: clamp(video.playhead - step) };
    case "ArrowRight":
      return { kind: "seek", time: clamp(video.playhead + step) };
    case "Home":
      return { kind: "seek", time: 0 };
    case "End":
      return { kind: "seek", time: video.total };
    case " ":
      return target instanceof Element && target.closest(NOT_FOR_SPACE) ? null : { kind: "togglePlay" };
    default:
      return null;
  }
}
