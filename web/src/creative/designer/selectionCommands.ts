// The commands on the selected elements from the window's keys and the canvas's context menu,
// with the element, style and highlight clipboards they copy into.
import { useRef, useState } from "react";
import type { MenuAction } from "../../kit";
import type { DesignDocument, Element } from "../../shared/design/schema";
import { aiEditOf } from "./aiEditSources";
import { restackElement, runElementCommand } from "./elementCommands";
import { CROPPABLE } from "./inspector/model";
import { editorKeyAction, type EditorKeyAction } from "./keyboard";
import type { EditorAsset } from "./panels/assetRules";
import type { DesignerSession } from "./session";
import type { HighlightClip, StyleClip } from "./styleClipboard";
import { useWindowKeys } from "./windowKeys";
import { findElement } from "./workspaceElements";
import type { WorkspaceSelection } from "./workspaceSelection";

export interface SelectionCommandsOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  editing: WorkspaceSelection;
  commit: (after: DesignDocument) => void;
  setPanning: (on: boolean) => void;
  assetsOpen: boolean;
  editorAssets: EditorAsset[] | undefined;
  setAiEdit: (source: string | null) => void;
}

export function useSelectionCommands({ session, document, editing, commit, setPanning, assetsOpen, editorAssets, setAiEdit }: SelectionCommandsOptions) {
  const { selection, activeSurface, textSelection, setSelection, cropElementId, setCropElementId, requestCrop } = editing;
  const clipboard = useRef<Element[]>([]);
  const styleClip = useRef<StyleClip | null>(null);
  const highlightClip = useRef<HighlightClip | null>(null);
  const actions = useRef<(e: KeyboardEvent) => void>(() => {});
  const perform = (action: EditorKeyAction) => {
    if (!document) return;
    runElementCommand(action, {
      document,
      selection,
      activeSurface,
      textSelection,
      clipboard,
      styleClip,
      highlightClip,
      commit,
      setSelection,
      undo: () => void session.history.undo(),
      redo: () => void session.history.redo(),
      startPanning: () => setPanning(true),
      leaveCrop: () => setCropElementId(null),
    });
  };
  actions.current = (e: KeyboardEvent) => {
    const action = editorKeyAction(e, { suspended: false, assetsPanelOpen: assetsOpen, cropMode: cropElementId !== null });
    if (!action || !document) return;
    e.preventDefault();
    perform(action);
  };
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const restack = (toFront: boolean) => {
    const id = selection[selection.length - 1];
    if (document && id) commit(restackElement(document, id, toFront));
  };
  const primaryIsText = findElement(document, selection[selection.length - 1])?.type === "richText";
  const anyText = selection.some((id) => findElement(document, id)?.type === "richText");
  const primary = findElement(document, selection[selection.length - 1]);
  const canCropPrimary = !!primary && !primary.locked && CROPPABLE.has(primary.type);
  const menuActions: MenuAction[] = [
    { label: "Copy", shortcut: "Ctrl+C", run: () => perform({ kind: "copy" }) },
    { label: "Paste", shortcut: "Ctrl+V", disabled: clipboard.current.length === 0, run: () => perform({ kind: "paste" }) },
    { label: "Duplicate", shortcut: "Ctrl+D", run: () => perform({ kind: "duplicate" }) },
    { label: "Copy styles", shortcut: "Ctrl+Alt+C", separated: true, disabled: !primaryIsText, run: () => perform({ kind: "copyStyles" }) },
    { label: "Paste styles", shortcut: "Ctrl+Alt+V", disabled: !styleClip.current || !anyText, run: () => perform({ kind: "pasteStyles" }) },
    { label: "Copy highlight", shortcut: "Ctrl+Shift+C", separated: true, disabled: !primaryIsText, run: () => perform({ kind: "copyHighlight" }) },
    { label: "Paste highlight", shortcut: "Ctrl+Shift+V", disabled: !highlightClip.current || !anyText, run: () => perform({ kind: "pasteHighlight" }) },
    { label: "Crop", separated: true, disabled: !canCropPrimary, run: () => requestCrop(selection[selection.length - 1] ?? "") },
    { label: "Edit with AI", disabled: !aiEditOf(primary, editorAssets), run: () => setAiEdit(aiEditOf(primary, editorAssets)) },
    { label: "Bring to front", separated: true, run: () => restack(true) },
    { label: "Send to back", run: () => restack(false) },
    { label: "Delete", separated: true, danger: true, run: () => perform({ kind: "delete" }) },
  ];
  useWindowKeys(actions, setPanning);
  return { perform, menu, setMenu, menuActions };
}
