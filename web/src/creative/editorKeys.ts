// Keyboard rules of the designers: which combinations undo, redo, copy and paste
// styles and nudge, and when a key belongs to something else.

export type KeyInput = Pick<KeyboardEvent, "key" | "code" | "metaKey" | "ctrlKey" | "altKey" | "shiftKey">;

export function undoRedoKey(e: KeyInput): "undo" | "redo" | null {
  if (!e.metaKey && !e.ctrlKey) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}

export type StyleClipboardAction = "copyStyles" | "pasteStyles" | "copyHighlight" | "pasteHighlight";

/** Uses the physical key, since Option changes the typed character. */
export function styleClipboardKey(e: KeyInput): StyleClipboardAction | null {
  if (!e.metaKey && !e.ctrlKey) return null;
  if (e.altKey && !e.shiftKey) return e.code === "KeyC" ? "copyStyles" : e.code === "KeyV" ? "pasteStyles" : null;
  if (e.shiftKey && !e.altKey) return e.code === "KeyC" ? "copyHighlight" : e.code === "KeyV" ? "pasteHighlight" : null;
  return null;
}

export function nudgeKey(e: KeyInput): { dx: number; dy: number } | null {
  if (e.metaKey || e.ctrlKey || e.altKey) return null;
  const step = e.shiftKey ? 10 : 1;
  switch (e.key) {
    case "ArrowLeft":
      return { dx: -step, dy: 0 };
    case "ArrowRight":
      return { dx: step, dy: 0 };
    case "ArrowUp":
      return { dx: 0, dy: -step };
    case "ArrowDown":
      return { dx: 0, dy: step };
    default:
      return null;
  }
}

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** The hidden field through which the canvas library edits a text layer in place. */
export function isCanvasTextEditingTarget(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement && target.getAttribute("data-fabric") === "textarea";
}

const BUTTON_LIKE =
  'button, [role="button"], [role="combobox"], [role="listbox"], [role="option"], [role="menu"], ' +
  '[role="menuitem"], [role="menuitemcheckbox"], [role="menuitemradio"]';
const DIALOG = '[role="dialog"], [role="alertdialog"]';

/** Whether the editor must leave this key to someone else. */
export function editorKeysIgnored(e: Pick<Event, "defaultPrevented" | "target">, doc: Document = document): boolean {
  if (e.defaultPrevented) return true;
  if (doc.querySelector(DIALOG)) return true;
  const el = e.target instanceof Element ? e.target : null;
  if (!el) return false;
  if (el.closest(DIALOG)) return true;
  return el.closest(BUTTON_LIKE) !== null && el.closest("[data-editor-keys]") === null;
}
