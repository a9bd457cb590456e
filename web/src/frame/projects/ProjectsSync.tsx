import { useEffect, useMemo, useRef } from "react";
import { useMutation, usePaginatedQuery, useQuery } from "../../backend/hooks";
import { localStore } from "../../store/browserStorage";
import { appKey } from "../../store/identity";
import { uiStore } from "../../store/uiStore";
import { projectFromRecord } from "./projectRecords";

export const PAGE_SIZE = 24;

/**
 * Keeps the store's projects equal to the workspace's list, page by page, and moves folders that
 * older versions remembered only in local storage into the backend. Renders nothing.
 */
export function ProjectsSync() {
  const workspace = useQuery<{ _id: string } | null>("users:myWorkspace");
  const list = usePaginatedQuery<Record<string, unknown>>(
    "projects:list",
    workspace ? { workspaceId: workspace._id } : "skip",
    { initialNumItems: PAGE_SIZE },
  );
  const setLocalFolder = useMutation("projects:setLocalFolder");
  const loadMoreRef = useRef(list.loadMore);
  loadMoreRef.current = list.loadMore;
  const loadMore = useMemo(() => () => loadMoreRef.current(PAGE_SIZE), []);

  const loading = !workspace || list.status === "LoadingFirstPage";
  useEffect(() => {
    if (loading) uiStore.getState().setCloudSyncState("loading");
  }, [loading]);

  useEffect(() => {
    uiStore.getState().setCloudPagination({
      canLoadMore: list.status === "CanLoadMore",
      isLoadingMore: list.status === "LoadingMore",
      loadMore,
    });
  }, [list.status, loadMore]);

  useEffect(() => {
    if (loading) return;
    uiStore.getState().syncCloudProjects(list.results.map(projectFromRecord));
    const store = localStore();
    if (!store) return;
    for (const record of list.results) {
      if (record.localFolderPath) continue;
      const key = appKey(`folder:${String(record._id)}`);
      let path: string | null;
      try {
        path = store.getItem(key);
      } catch {
        continue;
      }
      if (!path) continue;
      setLocalFolder({ projectId: record._id, folderPath: path }).then(
        () => {
          try {
            store.removeItem(key);
          } catch {
            // Left for the next change of the list.
          }
        },
        () => {},
      );
    }
  }, [loading, list.results, setLocalFolder]);

  return null;
}
