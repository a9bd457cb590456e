// Deleting and restoring whole designs: "designs:removeTarget" with the "Design deleted" toast whose
// "Undo" restores them, "Recently deleted", the copy that replaces the open design, and the ways out
// of a conflict ("Use cloud", and "Save as copy", whose replaced cloud design the toast can bring back).
import { useRef, useState, type Dispatch, type MutableRefObject, type SetStateAction } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import type { UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { createDesignRows, hydrateCreated } from "./createdDesigns";
import { copyDesign } from "./lifecycle";
import type { DesignerSession } from "./session";
import type { WorkspaceDialog } from "./WorkspaceDialogs";
import { useLive, type DeletedDesign } from "./WorkspaceLifecycle";

export interface DesignDeletionOptions {
  backend: BackendClient;
  session: DesignerSession;
  project: UiProject;
  projectId: string;
  document: DesignDocument | null;
  targetId: string;
  target: DesignTarget;
  /** Whether the first design was made: a deleted design's target makes it again. */
  attempted: MutableRefObject<boolean>;
  dialog: WorkspaceDialog;
  setDialog: (dialog: WorkspaceDialog) => void;
  noDesign: boolean;
  setActiveSurface: Dispatch<SetStateAction<string | null>>;
}

export function useDesignDeletion({ backend, session, project, projectId, document, targetId, target, attempted, dialog, setDialog, noDesign, setActiveSurface }: DesignDeletionOptions) {
  const [deletedToast, setDeletedToast] = useState<{ target: string; designIds: string[]; title?: string } | null>(null);
  const [mountedAt] = useState(() => Date.now());
  const deleted = useLive<DeletedDesign[]>(backend, "designs:listDeleted", { projectId, now: mountedAt }, dialog === "deleted" || noDesign, []);

  const deleteDesign = async () => {
    setDialog(null);
    const deletedTarget = targetId;
    try {
      const result = await backend.mutation<{ designIds: string[] }>("designs:removeTarget", { projectId, target: deletedTarget });
      session.resetDocument();
      attempted.current = false;
      if (result.designIds.length > 0) setDeletedToast({ target: deletedTarget, designIds: result.designIds });
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** "Replace everything": the source design converted to this target takes the place of the open one. */
  const replaceFromSource = async (source: DesignDocument) => {
    const refusal = await session.prepareSwitch();
    if (refusal) {
      session.set({ message: refusal });
      return;
    }
    try {
      const removed = await backend.mutation<{ designIds: string[] }>("designs:removeTarget", { projectId, target: targetId });
      if (removed.designIds.length > 0) setDeletedToast({ target: targetId, designIds: removed.designIds });
      const doc = copyDesign(source, target);
      const created = await createDesignRows(backend, { projectId, name: `${project.name} · ${target.label}`, document: doc });
      session.resetDocument();
      hydrateCreated(projectId, doc, created);
      setActiveSurface(doc.artboards[0]?.id ?? null);
      session.set({ status: "saved", message: null });
      setDialog(null);
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** Out of a conflict with the stored design, opened on its first artboard. */
  const takeCloud = () => {
    session.useCloud();
    setActiveSurface(session.document()?.artboards[0]?.id ?? null);
  };

  /** Out of a conflict into a copy; a replaced cloud design can be brought back from the toast. */
  const saveAsCopy = async () => {
    const replaced = await session.saveAsCopy();
    if (replaced.length > 0) setDeletedToast({ target: targetId, designIds: replaced, title: "Cloud version replaced" });
  };

  const restoreDesigns = async (restoredTarget: string, designIds: string[]) => {
    await backend.mutation("designs:restoreDesigns", { projectId, designIds });
    if (restoredTarget === targetId) session.reload();
  };

  const moreButton = useRef<HTMLButtonElement>(null);
  const undoDelete = async () => {
    const toast = deletedToast;
    // The toast and its Undo go: the focus goes back to the menu the deletion came from.
    moreButton.current?.focus();
    setDeletedToast(null);
    if (!toast) return;
    try {
      await restoreDesigns(toast.target, toast.designIds);
    } catch (error) {
      session.set({ message: failureMessage(error) });
    }
  };

  /** Restores one deleted design; answers why it may not, or null when done. */
  const restoreDeleted = async (design: DeletedDesign): Promise<string | null> => {
    if (design.target === targetId && document) {
      const refusal = await session.prepareSwitch();
      if (refusal) return refusal;
    }
    await restoreDesigns(design.target, [design.designId]);
    setDialog(null);
    return null;
  };

  return { deleted, deletedToast, setDeletedToast, deleteDesign, replaceFromSource, takeCloud, saveAsCopy, moreButton, undoDelete, restoreDeleted };
}

export type DesignDeletion = ReturnType<typeof useDesignDeletion>;
