// The job half of a publish dialog, the same for both stores: the sync run that follows the
// native job, its ending, retrying, cancelling and the common job states.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { Button } from "../kit/Button";
import type { CommandOperations } from "../native/operations";
import type { NativeJob } from "../native/types";
import { publishErrorText, publishPhaseLabel, TEXTS_AND_SCREENSHOTS_PUBLISHED, TEXTS_PUBLISHED } from "./publishRules";
import { JOB_ENDED, useJobPolling } from "./useJobPolling";
import { PublishJobView } from "./progressViews";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { claimEnding, jobsFeed, receiveJob } from "../shared/jobs/jobsFeed";
import { isRestoredPublish, RESTORED_SCREENSHOTS, RESTORED_TEXTS } from "../shared/jobs/projectJobs";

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
  /** Every ending this dialog recorded, completed or not. */
  onEnded?: ((ended: NativeJob) => void) | undefined;
}

/**
 * The native job of a publish and its sync run. An ended job is written to the run once per state,
 * by this dialog or by the view behind it, whichever sees the ending first; a completed one
 * removes the run's staged artifacts and reports the publish once.
 */
export function usePublishJob({ commands, sb, setBusy, setError, endedSummary, onPublished, onEnded }: PublishJobOptions) {
  const [job, setShownJob] = useState<NativeJob | null>(null);
  const [run, setRun] = useState<string | null>(null);
  const published = useRef(false);
  const setJob = useCallback((next: NativeJob | null) => {
    if (next) receiveJob(next);
    setShownJob(next);
  }, []);
  const pollError = useJobPolling(commands, job, setShownJob);
  // Another view's answer about the same job (its list, a retry there) is this dialog's too.
  const fed = useStore(jobsFeed, (s) => (job ? s.jobs.get(job.id) : undefined));
  useEffect(() => {
    if (fed && job && fed !== job && fed.updatedAt >= job.updatedAt) setShownJob(fed);
  }, [fed, job]);

  const updateRunQuietly = (args: RunUpdate) => sb.updateRun(args).catch(() => {});

  useEffect(() => {
    if (!job || !run || !JOB_ENDED.has(job.status)) return;
    if (!claimEnding(job)) return;
    const summary = endedSummary(job, run);
    void (async () => {
      await sb
        .updateRun({ syncRunId: run, status: job.status, nativeJobId: job.id, summary: await summary, ...(job.error ? { error: job.error } : {}) })
        .catch(() => {});
      onEnded?.(job);
      if (job.status !== "completed") return;
      await sb.removeArtifactsForRun(run).catch(() => {});
      if (!published.current) {
        published.current = true;
        onPublished();
      }
    })();
  }, [job, run, sb, endedSummary, onPublished, onEnded]);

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

/**
 * The ending a listing editor writes to the run of a publish it did not follow itself (resumed at
 * start-up, retried elsewhere, finished while the editor was away): the summary from the images
 * the run staged, which a completed publish then removes.
 */
export function publishRunEnding(sb: Pick<StoreBackend, "artifactsForRun" | "removeArtifactsForRun">, summary: (job: NativeJob, imageTypes: readonly string[]) => string) {
  return async (job: NativeJob, run: { _id: string }): Promise<string> => {
    const staged = await sb.artifactsForRun(run._id).catch(() => []);
    if (job.status === "completed") await sb.removeArtifactsForRun(run._id).catch(() => {});
    return summary(job, staged.map((a) => a.displayType));
  };
}

/**
 * An App Store publish's run summary: screenshots count when any were staged. A publish that its
 * retry restored ends "cancelled" and says what was put back.
 */
export function appleRunSummary(job: Pick<NativeJob, "type" | "status" | "phase">, imageTypes: readonly string[]): string {
  const sentScreenshots = imageTypes.length > 0;
  if (isRestoredPublish(job)) return sentScreenshots ? RESTORED_SCREENSHOTS : RESTORED_TEXTS;
  if (job.status !== "completed") return `Publish ${job.status}`;
  return sentScreenshots ? TEXTS_AND_SCREENSHOTS_PUBLISHED : TEXTS_PUBLISHED;
}
