// The job half of a publish dialog, the same for both stores: the sync run that follows the
// native job, its ending, retrying, cancelling and the common job states.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "../kit/Button";
import type { CommandOperations } from "../native/operations";
import type { NativeJob } from "../native/types";
import { JOB_ENDED, publishErrorText, PublishJobView, publishPhaseLabel, useJobPolling } from "./publishShared";
import type { StoreBackend } from "../shared/stores/storeBackend";

/** Thrown inside "Check changes" when the dialog closed while it ran. */
export class PublishCancelled extends Error {}

export type RunUpdate = Parameters<StoreBackend["updateRun"]>[0];
export type PublishBusy = "prepare" | "execute" | "retry" | null;

export interface PublishJobOptions {
  commands: Pick<CommandOperations, "listJobs" | "retryJob" | "cancelJob">;
  sb: StoreBackend;
  setBusy: (busy: PublishBusy) => void;
  setError: (error: unknown) => void;
  /** The run's summary once `ended` ended; read when the job ends. */
  endedSummary: (ended: NativeJob, runId: string) => string | Promise<string>;
  onPublished: () => void;
}

/**
 * The native job of a publish and its sync run. An ended job is written to the run once per state;
 * a completed one removes the run's staged artifacts and reports the publish once.
 */
export function usePublishJob({ commands, sb, setBusy, setError, endedSummary, onPublished }: PublishJobOptions) {
  const [job, setJob] = useState<NativeJob | null>(null);
  const [run, setRun] = useState<string | null>(null);
  const finished = useRef(new Set<string>());
  const published = useRef(false);
  const pollError = useJobPolling(commands, job, setJob);

  const updateRunQuietly = (args: RunUpdate) => sb.updateRun(args).catch(() => {});

  useEffect(() => {
    if (!job || !run || !JOB_ENDED.has(job.status)) return;
    const key = `${job.id}:${job.status}:${job.updatedAt}`;
    if (finished.current.has(key)) return;
    finished.current.add(key);
    const summary = endedSummary(job, run);
    void (async () => {
      await sb
        .updateRun({ syncRunId: run, status: job.status, nativeJobId: job.id, summary: await summary, ...(job.error ? { error: job.error } : {}) })
        .catch(() => {});
      if (job.status !== "completed") return;
      await sb.removeArtifactsForRun(run).catch(() => {});
      if (!published.current) {
        published.current = true;
        onPublished();
      }
    })();
  }, [job, run, sb, endedSummary, onPublished]);

  /** A failed "Check changes": the run ends cancelled when the dialog closed, failed otherwise. */
  const endCheckRun = async (e: unknown, runId: string | null) => {
    if (e instanceof PublishCancelled) {
      if (runId) await updateRunQuietly({ syncRunId: runId, status: "cancelled", summary: "Not published" });
    } else {
      setError(e);
      if (runId) await updateRunQuietly({ syncRunId: runId, status: "failed", error: publishErrorText(e) });
    }
  };

  /** Runs the job again; `record` writes the run's new state. */
  const retry = async (summary: string, record: (args: RunUpdate) => Promise<unknown> = updateRunQuietly) => {
    if (!job) return;
    setBusy("retry");
    try {
      const retried = await commands.retryJob(job.id);
      setJob(retried);
      setError(null);
      if (run) await record({ syncRunId: run, status: "running", nativeJobId: retried.id, summary });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  const cancelJob = async () => {
    if (!job) return;
    try {
      setJob(await commands.cancelJob(job.id));
    } catch (e) {
      setError(e);
    }
  };

  /** Closing with a plan that was never started ends its run. */
  const dropPlan = (plan: { operations: readonly unknown[] } | null) => {
    if (plan && !job && run) {
      void updateRunQuietly({ syncRunId: run, status: "cancelled", summary: plan.operations.length === 0 ? "Nothing to publish" : "Not published" });
    }
  };

  return { job, setJob, run, setRun, pollError, updateRunQuietly, endCheckRun, retry, cancelJob, dropPlan };
}

/** A publish job that finished, was cancelled or still runs; `remote` names the store in titles. */
export function PublishJobState({
  job,
  pollError,
  remote,
  sendsScreenshots = true,
  onClose,
  onCancel,
}: {
  job: NativeJob;
  pollError: string | null;
  remote: string;
  sendsScreenshots?: boolean;
  onClose: () => void;
  onCancel: () => void;
}): ReactNode {
  const error = job.error ?? pollError ?? undefined;
  if (job.status === "completed") {
    return <PublishJobView state="done" title={`Published to ${remote}`} progress={1} error={error} actions={<Button onClick={onClose}>Close</Button>} />;
  }
  if (job.status === "cancelled") {
    return <PublishJobView state="done" title="Publish cancelled" detail="Nothing was published." progress={job.progress} error={error} actions={<Button onClick={onClose}>Close</Button>} />;
  }
  return (
    <PublishJobView
      state="running"
      title={`Publishing to ${remote}…`}
      detail={`Step: ${publishPhaseLabel(job.phase, sendsScreenshots)}`}
      progress={job.progress}
      error={error}
      actions={
        job.cancellable ? (
          <Button variant="secondary" onClick={onCancel}>
            Cancel
          </Button>
        ) : null
      }
    />
  );
}
