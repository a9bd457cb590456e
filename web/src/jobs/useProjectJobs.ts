import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import type { SyncRun } from "../backend/storeRecords";
import { failureMessage } from "../errors/failure";
import { client } from "../native/client";
import type { CommandOperations } from "../native/operations";
import type { NativeJob } from "../native/types";
import { isActiveJob, projectJobs, readDismissedJobs, writeDismissedJobs, type ProjectJob } from "./projectJobs";

export const PROJECT_JOBS_POLL_MS = 2_000;

export interface ProjectJobsOptions {
  projectId: string;
  /** The job types of the view's family of work. */
  types: readonly string[];
  /** Reads and polls only while the view is shown. */
  active: boolean;
  commands?: Pick<CommandOperations, "listJobs" | "retryJob">;
  /** A job retried here completed. */
  onCompleted?: (job: NativeJob) => void;
}

export interface ProjectJobs {
  items: ProjectJob[];
  /** Why the jobs could not be read, or null. */
  failure: string | null;
  reload: () => void;
  retry: (jobId: string) => Promise<void>;
  dismiss: (jobId: string) => void;
  /** The job being retried, and the failure of the last retry by job. */
  retrying: string | null;
  retryErrors: Readonly<Record<string, string>>;
}

const ENDED_STATUS: Record<string, "completed" | "failed" | "cancelled" | undefined> = { completed: "completed", failed: "failed", cancelled: "cancelled" };

/**
 * The project's running and failed jobs of one family, read from `list_jobs` and the project's sync
 * runs: after a restart the view that started them still shows them, with Retry and Dismiss.
 */
export function useProjectJobs({ projectId, types, active, commands = client, onCompleted }: ProjectJobsOptions): ProjectJobs {
  const backend = useBackend();
  const history = useQueryState<SyncRun[]>(api.syncRuns.history, { projectId });
  const [jobs, setJobs] = useState<NativeJob[] | null>(null);
  const [listError, setListError] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState(readDismissedJobs);
  const [retrying, setRetrying] = useState<string | null>(null);
  const [retryErrors, setRetryErrors] = useState<Record<string, string>>({});
  /** Jobs retried here, by id, with their run: their ending is written to the run once. */
  const retried = useRef(new Map<string, string>());
  const latest = useRef({ commands, onCompleted });
  latest.current = { commands, onCompleted };

  const settle = useCallback(
    (listed: NativeJob[]) => {
      for (const job of listed) {
        const runId = retried.current.get(job.id);
        const ended = ENDED_STATUS[job.status];
        if (!runId || !ended) continue;
        retried.current.delete(job.id);
        void backend.mutation("syncRuns:update", { syncRunId: runId, status: ended, nativeJobId: job.id, ...(job.error ? { error: job.error } : {}) }).catch(() => {});
        if (ended === "completed") latest.current.onCompleted?.(job);
      }
    },
    [backend],
  );

  const load = useCallback(async () => {
    try {
      const listed = await latest.current.commands.listJobs();
      setJobs(listed);
      setListError(null);
      settle(listed);
    } catch (e) {
      setListError(failureMessage(e));
    }
  }, [settle]);

  const runs = history.data;
  const items = useMemo(() => projectJobs(jobs ?? [], runs ?? [], types, dismissed), [jobs, runs, types, dismissed]);
  const polling = items.some((i) => isActiveJob(i.job)) || retried.current.size > 0;

  useEffect(() => {
    if (!active) return;
    void load();
    const onFocus = () => void load();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [active, load, projectId]);

  useEffect(() => {
    if (!active || !polling) return;
    const timer = setInterval(() => void load(), PROJECT_JOBS_POLL_MS);
    return () => clearInterval(timer);
  }, [active, polling, load]);

  const retry = async (jobId: string) => {
    const item = items.find((i) => i.job.id === jobId);
    if (!item) return;
    setRetrying(jobId);
    setRetryErrors(({ [jobId]: _, ...rest }) => rest);
    try {
      const again = await latest.current.commands.retryJob(jobId);
      retried.current.set(again.id, item.run._id);
      setJobs((list) => (list ?? []).map((j) => (j.id === jobId ? again : j)));
      await backend.mutation("syncRuns:update", { syncRunId: item.run._id, status: "running", nativeJobId: again.id }).catch(() => {});
    } catch (e) {
      setRetryErrors((errors) => ({ ...errors, [jobId]: failureMessage(e) }));
    } finally {
      setRetrying(null);
    }
  };

  const dismiss = (jobId: string) => {
    setDismissed((before) => {
      const next = new Set(before).add(jobId);
      writeDismissedJobs(next);
      return next;
    });
  };

  const failure = history.error !== undefined ? failureMessage(history.error) : listError;
  const reload = () => {
    if (history.error !== undefined) history.retry();
    void load();
  };
  return { items, failure, reload, retry, dismiss, retrying, retryErrors };
}
