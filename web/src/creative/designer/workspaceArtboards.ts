// The workspace's artboard commands: adding, duplicating, moving and deleting artboards (deleting
// after a confirmation), the artboard menu's commands, renaming, and the checked artboards a
// batch acts on.
import { useEffect, useMemo, useState, type Dispatch, type SetStateAction } from "react";
import { confirmDialog } from "../../kit";
import { renameArtboard } from "../document";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import type { ArtboardMenuCommand } from "./ArtboardHeaders";
import { setIncluded } from "./artboardInclusion";
import { ArtboardCommands, deletionQuestion, keepsActive } from "./artboardCommands";
import type { DesignerSession } from "./session";

export interface WorkspaceArtboardsOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  target: DesignTarget;
  currentArtboard: Artboard | undefined;
  commit: (after: DesignDocument, group?: string) => void;
  setActiveSurface: Dispatch<SetStateAction<string | null>>;
  setSelection: Dispatch<SetStateAction<string[]>>;
}

export function useWorkspaceArtboards({ session, document, target, currentArtboard, commit, setActiveSurface, setSelection }: WorkspaceArtboardsOptions) {
  const artboardCommands = useMemo(
    () =>
      new ArtboardCommands(session, (id, keepCurrent) => {
        setActiveSurface((current) => (keepCurrent && keepsActive(current, session.document()) ? current : id));
        setSelection([]);
      }),
    [session, setActiveSurface, setSelection],
  );
  const deleteCurrent = () => (currentArtboard ? deleteArtboards([currentArtboard.id]) : Promise.resolve());
  const [checkedArtboards, setCheckedArtboards] = useState<string[]>([]);
  // Checked artboards that were removed leave the batch.
  useEffect(() => {
    const ids = new Set(document?.artboards.map((a) => a.id));
    setCheckedArtboards((c) => (c.every((id) => ids.has(id)) ? c : c.filter((id) => ids.has(id))));
  }, [document?.artboards]);
  const deleteArtboards = async (ids: string[]) => {
    const doc = session.document();
    if (!doc || ids.length === 0) return;
    const question = deletionQuestion(doc, ids);
    if ("refused" in question) return session.showError(new Error(question.refused));
    if (await confirmDialog({ title: question.title, message: "You can undo this with Ctrl+Z.", confirmLabel: "Delete", destructive: true })) await artboardCommands.delete(ids);
  };
  const artboardCommand = (id: string, command: ArtboardMenuCommand) => {
    const doc = session.document();
    if (!doc) return;
    switch (command) {
      case "left":
      case "right":
        void artboardCommands.move(id, command);
        break;
      case "duplicate":
        void artboardCommands.duplicate([id]);
        break;
      case "include":
      case "skip":
        try {
          commit(setIncluded(doc, id, command === "include", target));
        } catch (error) {
          session.showError(error);
        }
        break;
      case "delete":
        void deleteArtboards([id]);
        break;
      default:
        break;
    }
  };
  const rename = (id: string, name: string) => {
    const latest = session.document();
    const board = latest?.artboards.find((a) => a.id === id);
    const renamed = board && renameArtboard(board, name);
    if (latest && renamed && renamed !== board) commit({ ...latest, artboards: latest.artboards.map((a) => (a.id === id ? renamed : a)) });
  };
  return { artboardCommands, deleteCurrent, deleteArtboards, artboardCommand, rename, checkedArtboards, setCheckedArtboards };
}

export type WorkspaceArtboards = ReturnType<typeof useWorkspaceArtboards>;
