import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";

export type SyncRunKind = "upload_build" | "submit_review" | "cancel_review" | "release_build" | "create_version";
export type SyncProvider = "apple" | "google_play";
export type SyncRunStatus = "running" | "completed" | "failed" | "cancelled";

export interface SyncRunUpdate {
  status: SyncRunStatus;
  summary?: string;
  error?: string;
  nativeJobId?: string;
}

export function createSyncRun(backend: BackendClient, projectId: string, kind: SyncRunKind, provider: SyncProvider): Promise<string> {
  return backend.mutation<string>("syncRuns:create", { projectId, kind, provider });
}

export function updateSyncRun(backend: BackendClient, syncRunId: string, update: SyncRunUpdate): Promise<unknown> {
  return backend.mutation("syncRuns:update", { syncRunId, ...update });
}

/** Updates a run where a failure of the update must not hide the failure being reported. */
export async function markSyncRun(backend: BackendClient, syncRunId: string, update: SyncRunUpdate): Promise<void> {
  try {
    await updateSyncRun(backend, syncRunId, update);
  } catch {
    // The action's own outcome is what the user sees.
  }
}

export type RunRecord = { summary: string } | { error: string };

/**
 * Runs one store action inside a sync run: no run, no command. The run ends "completed" with
 * the record's summary or "failed" with its error; a failed command or update marks it "failed".
 */
export async function recordAction<R>(
  backend: BackendClient,
  run: { projectId: string; kind: SyncRunKind; provider: SyncProvider },
  command: () => Promise<R>,
  record: (answer: R) => RunRecord,
): Promise<R> {
  const syncRunId = await createSyncRun(backend, run.projectId, run.kind, run.provider);
  try {
    const answer = await command();
    const made = record(answer);
    await updateSyncRun(backend, syncRunId, { status: "summary" in made ? "completed" : "failed", ...made });
    return answer;
  } catch (failure) {
    await markSyncRun(backend, syncRunId, { status: "failed", error: failureMessage(failure) });
    throw failure;
  }
}
