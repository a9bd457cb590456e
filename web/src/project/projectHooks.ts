import { useMemo } from "react";
import { useAction, useBackend } from "../backend/hooks";
import type { StorageFunctions } from "../uploads/r2Uploads";
import { useUiStore, type UiProject } from "../store/uiStore";

/** The open project, or null. */
export function useActiveProject(): UiProject | null {
  return useUiStore((s) => s.projects.find((p) => p.id === s.activeProjectId) ?? null);
}

/** The object-storage functions of the backend, bound for the upload routine. */
export function useStorageFunctions(): StorageFunctions {
  const createUpload = useAction("r2:createUpload");
  const completeUpload = useAction("r2:completeUpload");
  return useMemo(
    () => ({
      createUpload: (args) => createUpload(args) as ReturnType<StorageFunctions["createUpload"]>,
      completeUpload: (args) => completeUpload(args),
    }),
    [createUpload, completeUpload],
  );
}

/** The backend client, for calls whose function name is chosen at run time. */
export const useBackendClient = useBackend;
