import { useCallback } from "react";
import { useUiStore, type StoreId } from "../store/uiStore";

/** Opens the active project's Stores section, on the given store when one is named. */
export function useOpenStores(): (store?: StoreId) => void {
  const projectId = useUiStore((s) => s.activeProjectId);
  const setProjectTab = useUiStore((s) => s.setProjectTab);
  const setProjectStoreTab = useUiStore((s) => s.setProjectStoreTab);
  return useCallback(
    (store?: StoreId) => {
      if (!projectId) return;
      setProjectTab(projectId, "stores");
      if (store) setProjectStoreTab(projectId, store);
    },
    [projectId, setProjectTab, setProjectStoreTab],
  );
}
