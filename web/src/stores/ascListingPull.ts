// Pulling an App Store listing into the editor, one pull at a time, and the publish endings that
// ask for one because App Store Connect may have changed.
import { useRef, useState } from "react";
import type { BackendClient } from "../backend/client";
import type { CommandOperations } from "../native/operations";
import type { NativeJob } from "../native/types";
import { isRestoredPublish } from "../shared/jobs/projectJobs";
import { storageFunctions, type StoreBackend } from "../shared/stores/storeBackend";
import { uiStore, type UiProject } from "../store/uiStore";
import { pullAscListing } from "./ascPull";
import type { ListingMessage, PullIds } from "./ascListingConnection";
import type { PullProgress } from "./ListingLayout";

export type Busy = "ai" | "pull" | "binding" | null;
/** Why a pull runs after a publish job: it completed, or it ended otherwise and its card tells how. */
export type PullAfter = "publish" | "job" | null;

/**
 * A publish that ended without completing but may have changed App Store Connect: its retry
 * restored the earlier listing, or it failed after changes began (it left a recovery copy).
 */
export const storeMayHaveChanged = (job: NativeJob) => isRestoredPublish(job) || (job.status === "failed" && job.recoveryAvailable);

export interface AscListingPullOptions {
  project: UiProject;
  commands: CommandOperations;
  backend: BackendClient;
  sb: StoreBackend;
  credentialId: string | null;
  active: string;
  setActive: (code: string) => void;
  setBusy: (busy: Busy) => void;
  setMessage: (message: ListingMessage) => void;
  showError: (error: unknown) => void;
  /** Sends the edits still waiting for their autosave. */
  saveNow: () => Promise<void>;
}

export function useAscListingPull({ project, commands, backend, sb, credentialId, active, setActive, setBusy, setMessage, showError, saveNow }: AscListingPullOptions) {
  const projectId = project.id;
  const pullLatest = useRef<(ids: PullIds, after: PullAfter) => Promise<void>>(async () => {});
  const pulling = useRef(false);
  const pullNext = useRef<[PullIds, PullAfter] | null>(null);
  const [pullProgress, setPullProgress] = useState<PullProgress>(null);

  // Pull, one at a time: one asked for meanwhile (a publish that ended while a pull copied the
  // screenshots) runs after it, so the rows end with the store's latest answer.
  const pull = async (ids: PullIds = {}, after: PullAfter = null) => {
    const appId = ids.appId ?? project.ascAppId;
    const versionId = ids.versionId ?? project.ascVersionId;
    if (!credentialId || !appId || !versionId) {
      setMessage({ tone: "error", text: "Link this project to an App Store app and editable version first." });
      return;
    }
    if (pulling.current) {
      pullNext.current = [ids, after];
      return;
    }
    pulling.current = true;
    setBusy("pull");
    setPullProgress({ label: "Loading the listing from App Store Connect", done: 0, total: 0 });
    // Edits reach the backend first, so the pull merges them instead of a later save overwriting it.
    await saveNow();
    try {
      const outcome = await pullAscListing({
        commands,
        backend: sb,
        storage: storageFunctions(backend),
        projectId,
        credentialId,
        appId,
        versionId,
        onProgress: (done, total) => setPullProgress({ label: "Copying screenshots from App Store Connect", done, total }),
      });
      uiStore.getState().updateProject(projectId, { locales: outcome.locales, status: "synced" });
      if (!outcome.locales.includes(active) && outcome.locales[0]) setActive(outcome.locales[0]);
      // After another ending of a publish its card says what happened; the pull only brings the rows up to date.
      if (after !== "job") setMessage({ tone: "success", text: after === "publish" ? "Published to App Store Connect." : outcome.summaries.message });
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
      setPullProgress(null);
      pulling.current = false;
      const next = pullNext.current;
      pullNext.current = null;
      if (next) void pullLatest.current(...next);
    }
  };
  pullLatest.current = pull;
  return { pull, pullProgress };
}
