// AI Enhance from the workspace: the thumbnails its dialog shows, the runs it starts (applied here
// while the workspace is open, remembered so the unapplied-jobs watch leaves them alone) and the
// unapplied results of other runs joining their artboards once the design is open.
import { useCallback, useEffect, useRef } from "react";
import type { BackendClient } from "../../backend/client";
import { uploadAiImage } from "../../uploads/aiUploads";
import { renderStill, type UrlLookup } from "../artboardRenderer";
import { shrunkSize } from "../imageExport";
import { trimTransparentEdges } from "../snapshot";
import type { EnhanceRunRequest } from "./AiEnhanceDialog";
import { resampleGenerated, storeGenerated } from "./aiImageEdit";
import { drawTextGuide, imageScreens, runEnhance } from "./enhanceRun";
import type { EditorAsset } from "./panels/assetRules";
import type { DesignerSession } from "./session";
import { useUnappliedEnhanceJobs } from "./useUnappliedEnhanceJobs";

export interface EnhanceJobsOptions {
  backend: BackendClient;
  session: DesignerSession;
  projectId: string;
  ready: boolean;
  assetUrls: UrlLookup;
  editorAssets: EditorAsset[] | undefined;
}

export function useEnhanceJobs({ backend, session, projectId, ready, assetUrls, editorAssets }: EnhanceJobsOptions) {
  const enhanceStarted = useRef(new Set<string>()).current;
  useUnappliedEnhanceJobs(backend, projectId, session, ready, (error) => session.showError(error), enhanceStarted);
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const thumbnail = useCallback(
    async (artboardId: string) => {
      const artboard = session.document()?.artboards.find((a) => a.id === artboardId);
      if (!artboard) throw new Error("Artboard not found");
      const { width, height } = shrunkSize(artboard.width, artboard.height, 160);
      return URL.createObjectURL(await renderStill(artboard, assetUrls, { size: { width, height } }));
    },
    [session, assetUrls],
  );
  const run = ({ artboardId, choices }: EnhanceRunRequest) => {
    const artboard = session.document()?.artboards.find((a) => a.id === artboardId);
    if (!artboard) return Promise.reject(new Error("Artboard not found"));
    return runEnhance(
      artboard,
      choices,
      {
        backend,
        projectId,
        urls: assetUrls,
        render: (board, size) => renderStill(board, assetUrls, { size }),
        drawGuide: drawTextGuide,
        load: async (url) => (await fetch(url)).blob(),
        trim: trimTransparentEdges,
        upload: uploadAiImage,
        isOpen: () => open.current,
        onJob: (jobId) => enhanceStarted.add(jobId),
        apply: {
          resample: resampleGenerated,
          store: (picture, fileName, size) => storeGenerated(backend, projectId, picture, fileName, size),
          document: () => (open.current ? session.document() : null),
          commit: (doc) => session.commitFromLatest(() => doc),
          markApplied: (jobIds) => backend.mutation("ai/imageJobs:markApplied", { jobIds }).then(() => undefined),
        },
        log: (message) => console.warn(message),
      },
      imageScreens(editorAssets ?? []),
    );
  };
  /** A failure after the dialog closed shows only while the workspace is still open. */
  const lateFailure = (error: unknown) => open.current && session.showError(error);
  return { thumbnail, run, lateFailure };
}

export type EnhanceJobs = ReturnType<typeof useEnhanceJobs>;
