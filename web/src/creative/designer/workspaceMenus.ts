// The toolbar's menus: "More editor actions" (with Undo, Redo, Store preview and Translate texts at
// its top while the toolbar is compact), the output menu and the AI menu.
import type { MenuAction } from "../../kit";
import { uiStore } from "../../store/uiStore";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { CHOOSE_EXPORT_LABEL } from "./ExportChoiceDialog";
import { downloadLabel } from "./output";
import type { DesignerSession } from "./session";
import { hasStorePreview } from "./StorePreview";
import type { WorkspaceVariant } from "./targetChoice";
import type { WorkspaceDialog } from "./WorkspaceDialogs";

export interface WorkspaceMenusOptions {
  session: DesignerSession;
  view: DesignerSession["view"];
  compact: boolean;
  ready: boolean;
  variant: WorkspaceVariant;
  motionMode: boolean;
  fixed: boolean;
  header: boolean;
  projectId: string;
  folderPath: string | undefined;
  document: DesignDocument | null;
  target: DesignTarget;
  targetId: string;
  currentArtboard: Artboard | undefined;
  checkedArtboards: string[];
  canTranslate: boolean;
  openTranslate: () => void;
  copySourceCount: number;
  setDialog: (dialog: WorkspaceDialog) => void;
  takeCloud: () => void;
  saveAsCopy: () => Promise<void>;
  deleteCurrent: () => Promise<void>;
  exportFiles: (ids?: string[]) => Promise<void>;
  installIntoApp: () => Promise<void>;
  storeEntries: { label: string; run: () => void }[];
  setEnhancing: (artboardIds: string[]) => void;
  setAiEdit: (source: string) => void;
  /** The AI edit of the selected image or mockup, or null. */
  selectedAsset: string | null;
}

export function workspaceMenus(o: WorkspaceMenusOptions): { more: MenuAction[]; output: MenuAction[]; ai: MenuAction[] } {
  return { more: moreActions(o), output: outputActions(o), ai: aiActions(o) };
}

function moreActions({ session, view, compact, ready, fixed, header, projectId, document, target, targetId, canTranslate, openTranslate, copySourceCount, setDialog, takeCloud, saveAsCopy, deleteCurrent }: WorkspaceMenusOptions): MenuAction[] {
  const compactActions: MenuAction[] = compact
    ? [
        { label: "Undo", shortcut: "Ctrl+Z", disabled: Boolean(view.busy) || session.history.undoStack.length === 0, run: () => void session.history.undo() },
        { label: "Redo", shortcut: "Ctrl+Shift+Z", disabled: Boolean(view.busy) || session.history.redoStack.length === 0, run: () => void session.history.redo() },
        ...(hasStorePreview(targetId) ? [{ label: "Store preview", disabled: !ready, run: () => setDialog("store-preview") }] : []),
        ...(canTranslate ? [{ label: "Translate texts", disabled: !ready, run: openTranslate }] : []),
      ]
    : [];
  return [
    ...compactActions,
    ...(copySourceCount > 0 ? [{ label: header ? "Copy from another design" : "Copy from device", separated: compactActions.length > 0, disabled: !ready, run: () => setDialog("copy-from") }] : []),
    ...(!fixed && target.family !== "watch" ? [{ label: "Design style", disabled: !ready, run: () => setDialog("style") }] : []),
    ...(!fixed && target.family !== "desktop" ? [{ label: "Review in store", run: () => uiStore.getState().setProjectTab(projectId, "stores") }] : []),
    ...(view.status === "conflict"
      ? [
          { label: "Use cloud", separated: true, run: takeCloud },
          { label: "Save as copy", run: () => void saveAsCopy() },
        ]
      : []),
    { label: "Recently deleted", separated: true, run: () => setDialog("deleted") },
    ...(document && document.artboards.length > 1 ? [{ label: "Delete this screen", run: () => void deleteCurrent() }] : []),
    { label: fixed ? "Delete whole design" : `Delete ${target.label} design`, danger: true, disabled: !ready, run: () => setDialog("delete") },
  ];
}

function outputActions({ view, motionMode, variant, fixed, document, target, folderPath, exportFiles, installIntoApp, storeEntries, setDialog }: WorkspaceMenusOptions): MenuAction[] {
  const choosable = !motionMode && !fixed && (document?.artboards.length ?? 0) > 1;
  return [
    ...(!motionMode ? [{ label: downloadLabel(target), disabled: Boolean(view.busy), run: () => void exportFiles() }] : []),
    ...(choosable ? [{ label: CHOOSE_EXPORT_LABEL, disabled: Boolean(view.busy), run: () => setDialog("export-choice") }] : []),
    ...storeEntries.map((entry) => ({ label: entry.label, disabled: Boolean(view.busy), run: entry.run })),
    ...(variant === "installer" ? [{ label: "Install into app", disabled: !folderPath || Boolean(view.busy), run: () => void installIntoApp() }] : []),
  ];
}

function aiActions({ ready, variant, fixed, currentArtboard, checkedArtboards, setDialog, setEnhancing, setAiEdit, selectedAsset }: WorkspaceMenusOptions): MenuAction[] {
  return [
    ...(variant === "feature-graphic" ? [{ label: "Design with AI", disabled: !ready, run: () => setAiEdit("banner") }] : []),
    ...(!fixed ? [{ label: "Write texts", disabled: !ready, run: () => setDialog("write-texts") }] : []),
    ...(!fixed && currentArtboard
      ? [
          {
            label: checkedArtboards.length > 1 ? `Enhance ${checkedArtboards.length} screenshots` : "Enhance screenshot",
            disabled: !ready,
            run: () => setEnhancing(checkedArtboards.length > 1 ? checkedArtboards : [currentArtboard.id]),
          },
        ]
      : []),
    { label: "Edit selected image", separated: variant === "feature-graphic" || !fixed, disabled: !selectedAsset, run: () => selectedAsset && setAiEdit(selectedAsset) },
  ];
}
