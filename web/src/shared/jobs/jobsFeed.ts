// The latest answer of `list_jobs` that any view received, shared by every view that shows a job:
// a job the publish dialog follows, one the Builds view retried and one resumed at start-up reach
// every view at the next answer, whichever view asked.
import { create } from "zustand";
import type { NativeJob } from "../../native/types";

interface JobsFeedState {
  /** The jobs by id, as last listed or returned by a command. */
  jobs: ReadonlyMap<string, NativeJob>;
  /** How many answers arrived; a view that depends on a job's state reads again when it grows. */
  answers: number;
}

export const jobsFeed = create<JobsFeedState>(() => ({ jobs: new Map(), answers: 0 }));

/** A whole `list_jobs` answer: it replaces what was known of the listed jobs. */
export function receiveJobs(listed: readonly NativeJob[]): void {
  jobsFeed.setState(({ jobs, answers }) => {
    const next = new Map(jobs);
    for (const job of listed) next.set(job.id, job);
    return { jobs: next, answers: answers + 1 };
  });
}

/** One job a command returned (started, retried or cancelled). */
export function receiveJob(job: NativeJob): void {
  receiveJobs([job]);
}

/** The known state of a job, or null. */
export const knownJob = (id: string): NativeJob | null => jobsFeed.getState().jobs.get(id) ?? null;

const claimed = new Set<string>();

/**
 * Whether the caller is the first to handle this ending of a job. Every view that follows the job
 * sees it end; only the first writes the ending to its run and refreshes what depends on it, so a
 * publish closes its run and pulls the listing once.
 */
export function claimEnding(job: Pick<NativeJob, "id" | "status" | "updatedAt">): boolean {
  const key = `${job.id}:${job.status}:${job.updatedAt}`;
  if (claimed.has(key)) return false;
  claimed.add(key);
  return true;
}

/** Forgets everything: for tests. */
export function resetJobsFeed(): void {
  claimed.clear();
  jobsFeed.setState({ jobs: new Map(), answers: 0 });
}
