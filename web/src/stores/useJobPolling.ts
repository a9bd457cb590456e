// Following a native job until it ends, as both stores' publish dialogs do.
import { useEffect, useState } from "react";
import type { CommandOperations } from "../native/operations";
import type { NativeJob } from "../native/types";
import { receiveJobs } from "../shared/jobs/jobsFeed";
import { publishErrorText } from "./publishRules";

export const JOB_POLL_MS = 1000;
export const JOB_ENDED: ReadonlySet<string> = new Set(["completed", "failed", "cancelled"]);

/**
 * Lists the jobs every second while `job` has not ended and hands the job of the same id to
 * `onJob`. A failed listing is answered as the returned text, and polling goes on; the next
 * success clears it.
 */
export function useJobPolling(commands: Pick<CommandOperations, "listJobs">, job: NativeJob | null, onJob: (job: NativeJob) => void): string | null {
  const [pollError, setPollError] = useState<string | null>(null);
  const jobId = job?.id;
  const ended = job ? JOB_ENDED.has(job.status) : true;
  useEffect(() => {
    if (!jobId || ended) return;
    const timer = setInterval(() => {
      commands.listJobs().then(
        (jobs) => {
          receiveJobs(jobs);
          const found = jobs.find((j) => j.id === jobId);
          if (found) onJob(found);
          setPollError(null);
        },
        (e) => setPollError(publishErrorText(e)),
      );
    }, JOB_POLL_MS);
    return () => clearInterval(timer);
  }, [commands, jobId, ended, onJob]);
  return pollError;
}
