// The editor's session: one per store and purpose, attached while mounted, told which videos are
// listed, opening the one that should appear, remembering the one on screen and taking newer copies.
import { useEffect, useMemo, useRef } from "react";
import { useStore } from "zustand";
import { useBackend, usePaginatedQuery, useQuery } from "../../backend";
import type { VideoPurpose } from "../videoDocument";
import { appearedVideo, draftKey, purposeOfSize, readCurrentVideo, writeCurrentVideo, type VideoStore } from "./editorDocument";
import { createVideoSession, type LiveVideo } from "./videoSession";

export interface VideoSummary {
  documentId: string;
  name: string;
  width: number;
  height: number;
}

export interface EditorSessionOptions {
  projectId: string;
  primaryLanguage: string;
  store: VideoStore;
  purpose: VideoPurpose | undefined;
}

export function useEditorSession({ projectId, primaryLanguage, store, purpose }: EditorSessionOptions) {
  const backend = useBackend();
  const session = useMemo(
    () =>
      createVideoSession({
        backend,
        projectId,
        primaryLanguage,
        store,
        ...(store === "apple" && purpose ? { purpose } : {}),
      }),
    [backend, projectId, primaryLanguage, store, purpose],
  );
  useEffect(() => {
    // Mounting twice (as development checks do) must leave autosave and the draft running.
    session.attach();
    return () => session.dispose();
  }, [session]);
  const s = useStore(session.state);
  // The video on screen and an export under way outlive a restart, beside the draft.
  const keptKey = draftKey(projectId, store, store === "apple" ? purpose : undefined);
  const selectedId = s.selected?.id ?? null;
  const opened = useRef(false);
  useEffect(() => {
    // Until the first listing has chosen what to open, the empty start is not a choice.
    if (selectedId !== null) opened.current = true;
    if (opened.current) writeCurrentVideo(localStorage, keptKey, selectedId);
  }, [keptKey, selectedId]);

  const summaries = usePaginatedQuery<VideoSummary>("creatives:summaries", { projectId, store }, { initialNumItems: 25 });
  const listed = summaries.results.filter((v) => store !== "apple" || !purpose || purposeOfSize(v.width, v.height) === purpose);
  const listedNames = listed.map((v) => v.name).join("\n");
  useEffect(() => session.setListedNames(listedNames ? listedNames.split("\n") : []), [session, listedNames]);

  const seen = useRef<string[] | null>(null);
  const listedIds = summaries.status === "LoadingFirstPage" ? null : listed.map((v) => v.documentId).join("\n");
  useEffect(() => {
    if (listedIds === null) return;
    const ids = listedIds ? listedIds.split("\n") : [];
    const now = session.state.getState();
    const id = appearedVideo(
      seen.current,
      ids,
      { bound: now.selected !== null, dirty: now.dirty, sceneCount: now.film.scenes.length },
      readCurrentVideo(localStorage, keptKey),
    );
    const first = seen.current === null;
    seen.current = ids;
    if (first) opened.current = true;
    if (id) void session.runBusy(() => session.open(id));
  }, [session, listedIds, keptKey]);

  const live = useQuery<LiveVideo | null>("creatives:current", s.selected ? { id: s.selected.id } : "skip");
  useEffect(() => session.takeRemote(live), [session, live, s.dirty, s.saving]);

  return { backend, session, s, keptKey, listed };
}
