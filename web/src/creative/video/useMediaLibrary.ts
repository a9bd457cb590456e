// The editor's media: the project's browsed media (only while a view needs it) joined with the
// media the document uses, and the imports into it.
import { useEffect, useState } from "react";
import { useBackend, usePaginatedQuery } from "../../backend";
import { useQueryState, type QueryState } from "../../backend/queryState";
import { mediaUploader, readMediaProperties } from "../mediaImport";
import { sceneMediaIds, type CreativeVideoDocument } from "../videoDocument";
import type { MediaItem } from "./editorDocument";
import { importKind, mergeMedia, type MediaFilter } from "./mediaPicker";

export const MEDIA_PAGE = 40;
export const SEARCH_WAIT_MS = 250;

/** Every media identifier the document uses, sorted, so equal sets ask once. */
export function documentMediaIds(doc: CreativeVideoDocument): string[] {
  const ids = new Set(doc.scenes.flatMap(sceneMediaIds));
  if (doc.music) ids.add(doc.music.assetId);
  return [...ids].sort();
}

export interface MediaLibrary {
  /** The media list; null until the document's own media have arrived. */
  media: MediaItem[] | null;
  filter: MediaFilter;
  setFilter(filter: MediaFilter): void;
  search: string;
  setSearch(text: string): void;
  canLoadMore: boolean;
  loadMore(): void;
  /** The read of the film's own media, whose failure the picker says. */
  sourcesRead: QueryState<(MediaItem | null)[]>;
}

export function useMediaLibrary(projectId: string, film: CreativeVideoDocument, browsing: boolean): MediaLibrary {
  const [filter, setFilter] = useState<MediaFilter>("");
  const [search, setSearch] = useState("");
  const [sent, setSent] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setSent(search), SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [search]);

  const browse = usePaginatedQuery<MediaItem>(
    "creatives:browseMedia",
    browsing ? { projectId, search: sent, ...(filter ? { kind: filter } : {}) } : "skip",
    { initialNumItems: MEDIA_PAGE },
  );
  const ids = documentMediaIds(film);
  const sourcesRead = useQueryState<(MediaItem | null)[]>("creatives:sources", ids.length ? { projectId, ids } : "skip");
  const sources = sourcesRead.data;
  const referenced = ids.length === 0 ? [] : sources ? sources.filter((m): m is MediaItem => m !== null) : null;
  const media = mergeMedia(browsing ? browse.results : [], referenced);
  return {
    media,
    filter,
    setFilter,
    search,
    setSearch,
    canLoadMore: browsing && browse.status === "CanLoadMore",
    loadMore: () => browse.loadMore(MEDIA_PAGE),
    sourcesRead,
  };
}

export interface ImportedMedia {
  id: string;
  fileName: string;
  mimeType: string;
  duration: number;
}

/** Probes a file, uploads it in parts and registers it as project media. */
export function useMediaImport(projectId: string): (file: File, onProgress: (fraction: number) => void) => Promise<ImportedMedia> {
  const backend = useBackend();
  return async (file, onProgress) => {
    const details = await readMediaProperties(file);
    const kind = importKind(file.type);
    const uploader = mediaUploader(projectId, {
      startMediaUpload: (a) => backend.action("r2:startMediaUpload", a),
      mediaUploadParts: (a) => backend.action("r2:mediaUploadParts", a),
      finishMediaUpload: (a) => backend.action("r2:finishMediaUpload", a),
      register: (a) => backend.mutation("assets:register", a),
    });
    const id = await uploader.upload(
      file,
      file.name,
      {
        kind,
        ...(details.width && details.height ? { width: details.width, height: details.height } : {}),
        ...(details.duration ? { duration: details.duration } : {}),
      },
      onProgress,
    );
    return { id, fileName: file.name, mimeType: file.type, duration: details.duration };
  };
}
