// Undo and redo from the keyboard (Ctrl or Cmd with Z, Shift+Z or Y), outside dialogs.
import { useEffect } from "react";

export function useUndoShortcuts(editor: {
  undo: () => void;
  redo: () => void;
}) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (
        !(event.metaKey || event.ctrlKey) ||
        event.altKey ||
        event.isComposing
      )
        return;
      if ((event.target as Element | null)?.closest?.("[role=dialog]")) return;
      const key = event.key.toLowerCase();
      if (key === "z" && !event.shiftKey) editor.undo();
      else if ((key === "z" && event.shiftKey) || key === "y") editor.redo();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [editor]);
}
