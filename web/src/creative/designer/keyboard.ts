// The designer's key table: which action a key press asks for, given where the focus is.
import { editorKeysIgnored, isCanvasTextEditingTarget, isEditableTarget, nudgeKey, styleClipboardKey, undoRedoKey, type KeyInput, type StyleClipboardAction } from "../editorKeys";

export type EditorKeyAction =
  | { kind: "undo" | "redo" | "delete" | "duplicate" | "copy" | "paste" | "leaveCrop" | "clearSelection" | "hand" }
  | { kind: "nudge"; dx: number; dy: number }
  | { kind: StyleClipboardAction };

export interface KeyContext {
  /** The keyboard is handed to something else (an asset preview is open). */
  suspended: boolean;
  assetsPanelOpen: boolean;
  cropMode: boolean;
}

type KeyEvent = KeyInput & Pick<Event, "defaultPrevented" | "target">;

export function editorKeyAction(e: KeyEvent, context: KeyContext, doc: Document = document): EditorKeyAction | null {
  if (context.suspended || editorKeysIgnored(e, doc)) return null;
  const editable = isEditableTarget(e.target);
  const history = undoRedoKey(e);
  if (history) return !editable || isCanvasTextEditingTarget(e.target) ? { kind: history } : null;
  const style = styleClipboardKey(e);
  if (style) return { kind: style };
  if (editable) return null;
  const command = e.metaKey || e.ctrlKey;
  const key = e.key.toLowerCase();
  if (key === "backspace" || key === "delete") return { kind: "delete" };
  const nudge = nudgeKey(e);
  if (nudge) return { kind: "nudge", ...nudge };
  if (command && !e.altKey && !e.shiftKey) {
    if (key === "d") return { kind: "duplicate" };
    if (key === "c") return { kind: "copy" };
    if (key === "v") return context.assetsPanelOpen ? null : { kind: "paste" };
    return null;
  }
  if (context.cropMode && (key === "escape" || key === "enter")) return { kind: "leaveCrop" };
  if (key === "escape") return { kind: "clearSelection" };
  if (key === " ") return { kind: "hand" };
  return null;
}
