// AI Enhance results that finished without a window to apply them (the designer was closed, or
// the window that started them is gone) join their artboards once the design is open here.
import { useEffect, useRef } from "react";
import type { BackendClient } from "../../backend/client";
import { applyEnhanceResult, type EnhanceResult } from "./aiEnhance";
import { resampleGenerated, storeGenerated } from "./aiImageEdit";
import type { DesignerSession } from "./session";
import { useLive } from "./WorkspaceLifecycle";

const NONE: EnhanceResult[] = [];
const NOBODY: ReadonlySet<string> = new Set();

export function useUnappliedEnhanceJobs(
  backend: BackendClient,
  projectId: string,
  session: DesignerSession,
  ready: boolean,
  onError: (error: unknown) => void,
  /** Jobs this window started: it applies those itself. */
  startedHere: ReadonlySet<string> = NOBODY,
): void {
  const jobs = useLive<EnhanceResult[]>(backend, "ai/screenshots:unappliedEnhanceJobs", { projectId }, ready, NONE) ?? NONE;
  const applying = useRef(new Set<string>());
  const report = useRef(onError);
  report.current = onError;
  useEffect(() => {
    if (!ready) return;
    for (const job of jobs) {
      if (startedHere.has(job.jobId) || applying.current.has(job.jobId)) continue;
      if (!session.document()?.artboards.some((a) => a.id === job.target.artboardId)) continue;
      applying.current.add(job.jobId);
      void applyEnhanceResult(job, {
        resample: resampleGenerated,
        store: (picture, fileName, size) => storeGenerated(backend, projectId, picture, fileName, size),
        document: () => session.document(),
        commit: (doc) => session.commitFromLatest(() => doc),
        markApplied: (jobIds) => backend.mutation("ai/imageJobs:markApplied", { jobIds }).then(() => undefined),
      }).catch((error: unknown) => report.current(error));
    }
  }, [backend, projectId, session, ready, jobs, startedHere]);
}
