// Exporting the video: the export dialog's choices, the running export and its cancel, the notice
// it ends with, and an export that did not finish before a restart.
import { useEffect, useMemo, useState } from "react";
import type { BackendClient } from "../../backend";
import { uiStore } from "../../store/uiStore";
import type { DesignSceneLoader } from "../designScenes";
import { backendUploads } from "../videoExport";
import { availableMedia, readUnfinishedExport, writeUnfinishedExport, type VideoStore } from "./editorDocument";
import { editorExportSequence } from "./exportSequence";
import type { VideoSession } from "./videoSession";

const PLAY_EXPORTED = "Video exported. Upload it to YouTube, then add the link to your Google Play listing.";

export interface VideoExportOptions {
  backend: BackendClient;
  session: VideoSession;
  store: VideoStore;
  projectId: string;
  primaryLanguage: string;
  /** Where the video on screen and an export under way are kept. */
  keptKey: string;
  loadDesign: DesignSceneLoader;
  /** The language the export dialog starts with. */
  language: string;
  openDialog: () => void;
  closeDialog: () => void;
}

export function useVideoExport(o: VideoExportOptions) {
  const { backend, session, keptKey } = o;
  const [unfinished, setUnfinished] = useState(() => readUnfinishedExport(localStorage, keptKey));
  const [exportLanguages, setExportLanguages] = useState<string[]>([]);
  const [toLibrary, setToLibrary] = useState(false);
  const [exportJob, setExportJob] = useState<string | null>(null);
  const [exportNotice, setExportNotice] = useState<string | null>(null);
  const sequence = useMemo(() => editorExportSequence(backendUploads(backend)), [backend]);
  useEffect(() => () => void sequence.dispose(), [sequence]);
  const openExport = () => {
    setExportLanguages([o.language]);
    o.openDialog();
  };
  const endExport = () => {
    writeUnfinishedExport(localStorage, keptKey, null);
    setUnfinished(null);
  };
  const runExport = () =>
    session.runBusy(async () => {
      if (exportLanguages.length === 0) throw new Error("Select at least one export language.");
      session.state.setState({ playing: false });
      const now = session.state.getState();
      setUnfinished(null);
      writeUnfinishedExport(localStorage, keptKey, { name: now.name, startedAt: Date.now() });
      const urls = Object.fromEntries(availableMedia(now.media ?? []));
      const finished = await sequence.exportVideo({
        film: now.film,
        baseName: now.name,
        languages: exportLanguages,
        primaryLanguage: o.primaryLanguage,
        urls,
        loadDesign: o.loadDesign,
        cloud: toLibrary,
        projectId: o.projectId,
        onProgress: (f) => session.setProgress(f),
        onStatus: (text) => session.setProgress(session.state.getState().progress, text),
        currentId: setExportJob,
      }).finally(endExport);
      if (!finished) return;
      o.closeDialog();
      setExportNotice(o.store === "play" ? PLAY_EXPORTED : "Video saved");
    });
  const openPlayListing = () => {
    const ui = uiStore.getState();
    ui.setProjectStoreTab(o.projectId, "google_play");
    ui.setProjectTab(o.projectId, "stores");
  };
  const cancel = () => void sequence.cancel(exportJob);

  return {
    unfinished,
    exportLanguages,
    setExportLanguages,
    toLibrary,
    setToLibrary,
    exportJob,
    exportNotice,
    setExportNotice,
    openExport,
    endExport,
    runExport,
    openPlayListing,
    cancel,
  };
}

export type VideoExport = ReturnType<typeof useVideoExport>;
