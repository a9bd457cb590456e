import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../../backend/api";
import { useBackend } from "../../backend/hooks";
import { useQueryState } from "../../backend/queryState";
import type { SyncRun } from "../../backend/storeRecords";
import { failureMessage } from "../../errors/failure";
import { client } from "../../native/client";
import type { CommandOperations } from "../../native/operations";
import type { NativeJob } from "../../native/types";
import { useStore } from "zustand";
import { claimEnding, jobsFeed, receiveJob, receiveJobs } from "./jobsFeed";
import { isActiveJob, projectJobs, readDismissedJobs, writeDismissedJobs, type ProjectJob } from "./projectJobs";

export const PROJECT_JOBS_POLL_MS = 2_000;

export interface ProjectJobsOptions {
  projectId: string;
  /** The job types of the view's family of work. */
  types: readonly string[];
  /** Reads and polls only while the view is shown. */
  active: boolean;
  commands?: Pick<CommandOperations, "listJobs" | "retryJob">;
  /**
   * A job of the family completed that the view had not seen end: retried here or elsewhere,
   * resumed at start-up, or finished while the view was away. Called once per completion.
   */
  onCompleted?: (job: NativeJob) => void;
  /** The same for every ending (completed, failed or cancelled), before `onCompleted`; it waits for `ready` too. */
  onEnded?: (job: NativeJob) => void;
  /**
   * Whether the view can refresh what depends on a job now (its connection is known, say);
   * completions seen before wait for it. Ready unless told.
   */
  ready?: boolean;
  /** The summary written to the run of a job that ended (after tidying what the run staged); the run keeps its own when undefined. */
  endedSummary?: (job: NativeJob, run: SyncRun) => Promise<string | undefined>;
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
  /** The summary this view wrote to the run of each job whose ending it recorded. */
  endings: Readonly<Record<string, string>>;
}

const ENDED_STATUS: Record<string, "completed" | "failed" | "cancelled" | undefined> = { completed: "completed", failed: "failed", cancelled: "cancelled" };
const RUN_ACTIVE = new Set(["queued", "running", "waiting"]);

/**
 * The project's running and failed jobs of one family, read from `list_jobs` and the project's sync
 * runs: after a restart the view that started them still shows them, with Retry and Dismiss.
 */
export function useProjectJobs({ projectId, types, active, commands = client, onCompleted, onEnded, endedSummary, ready = true }: ProjectJobsOptions): ProjectJobs {
  const backend = useBackend();
  const history = useQueryState<SyncRun[]>(api.syncRuns.history, { projectId });
  const known = useStore(jobsFeed, (s) => s.jobs);
  const answers = useStore(jobsFeed, (s) => s.answers);
  const [listError, setListError] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState(readDismissedJobs);
  const [retrying, setRetrying] = useState<string | null>(null);
  const [retryErrors, setRetryErrors] = useState<Record<string, string>>({});
  /** Jobs retried here, by id, with their run: their ending is written to the run even when the run already ended once. */
  const retried = useRef(new Map<string, string>());
  /** Every job retried here, also once it ended: its ending stays listed until dismissed. */
  const [retriedHere, setRetriedHere] = useState<ReadonlySet<string>>(new Set());
  const [endings, setEndings] = useState<Record<string, string>>({});
  const latest = useRef({ commands, onCompleted, onEnded, endedSummary, ready });
  latest.current = { commands, onCompleted, onEnded, endedSummary, ready };
  /** Endings seen while the view was not ready to refresh. */
  const waiting = useRef<NativeJob[]>([]);
  const tell = useCallback((job: NativeJob) => {
    latest.current.onEnded?.(job);
    if (job.status === "completed") latest.current.onCompleted?.(job);
  }, []);
  const ended = useCallback(
    (job: NativeJob) => {
      if (latest.current.ready) tell(job);
      else waiting.current.push(job);
    },
    [tell],
  );
  useEffect(() => {
    if (!ready) return;
    for (const job of waiting.current.splice(0)) tell(job);
  }, [ready, tell]);

  const load = useCallback(async () => {
    try {
      receiveJobs(await latest.current.commands.listJobs());
      setListError(null);
    } catch (e) {
      setListError(failureMessage(e));
    }
  }, []);

  const runs = history.data;
  const jobs = useMemo(() => (answers > 0 ? [...known.values()] : []), [known, answers]);

  // A run still open over a job that ended gets the job's ending, whoever started or resumed the
  // job: the history, the rows that count publishes and the jobs list then agree with the store.
  useEffect(() => {
    if (!runs) return;
    const byJob = new Map(runs.filter((r) => r.nativeJobId).map((r) => [r.nativeJobId!, r]));
    for (const job of jobs) {
      const run = byJob.get(job.id);
      const status = ENDED_STATUS[job.status];
      if (!run || !status || !types.includes(job.type)) continue;
      const mine = retried.current.get(job.id) === run._id;
      if (!mine && !RUN_ACTIVE.has(run.status)) continue;
      if (!claimEnding(job)) continue;
      retried.current.delete(job.id);
      void (async () => {
        const summary = await latest.current.endedSummary?.(job, run).catch(() => undefined);
        if (summary) setEndings((known) => ({ ...known, [job.id]: summary }));
        await backend
          .mutation("syncRuns:update", { syncRunId: run._id, status, nativeJobId: job.id, ...(summary ? { summary } : {}), ...(job.error ? { error: job.error } : {}) })
          .catch(() => {});
        ended(job);
      })();
    }
  }, [jobs, runs, types, backend, ended]);

  const items = useMemo(() => projectJobs(jobs, runs ?? [], types, dismissed, retriedHere), [jobs, runs, types, dismissed, retriedHere]);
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
      setRetriedHere((before) => new Set(before).add(again.id));
      receiveJob(again);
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
  return { items, failure, reload, retry, dismiss, retrying, retryErrors, endings };
}
