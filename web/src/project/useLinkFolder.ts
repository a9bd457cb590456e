import { useCallback } from "react";
import { useMutation } from "../backend/hooks";
import { confirmDialog } from "../kit/imperative";
import { commands } from "../native/commands";
import { uiStore } from "../store/uiStore";

export type LinkFolder = (replacing?: string | null) => Promise<string | null>;

/** The last path segment of a folder, as the project shows it. */
export function folderName(path: string): string {
  const segments = path.split("/").filter((s) => s !== "");
  return segments[segments.length - 1] ?? path;
}

/**
 * Links a project folder the user picks. Asks before replacing another folder; answers the linked
 * path, or null when nothing was linked.
 */
export function useLinkFolder(projectId: string | null | undefined): LinkFolder {
  const setLocalFolder = useMutation("projects:setLocalFolder");
  return useCallback(
    async (replacing) => {
      if (!projectId) return null;
      const path = await commands().pickProjectFolder();
      if (!path) return null;
      if (replacing && replacing !== path) {
        const ok = await confirmDialog({
          title: "Use this folder for the project?",
          message: "Pages, Builds and the brief use it too.",
          confirmLabel: "Use this folder",
        });
        if (!ok) return null;
      }
      await setLocalFolder({ projectId, folderPath: path });
      uiStore.getState().updateProject(projectId, { folderPath: path, folderName: folderName(path) });
      return path;
    },
    [projectId, setLocalFolder],
  );
}
