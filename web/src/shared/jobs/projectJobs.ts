// Which of the native jobs belong to a project and a family of work, as the views that start them
// list them after a restart: the jobs know no project, the project's sync runs name their jobs.
import type { SyncRun } from "../../backend/storeRecords";
import type { NativeJob } from "../../native/types";
import { localStore } from "../../store/browserStorage";
import { appKey } from "../../store/identity";

/** The job types each view starts. */
export const JOB_TYPES = {
  appleBuildUpload: ["asc_build_upload"],
  playBundleUpload: ["play_bundle_upload"],
  buildUploads: ["asc_build_upload", "play_bundle_upload"],
  applePublish: ["asc_publish"],
  playPublish: ["play_publish"],
} as const satisfies Record<string, readonly string[]>;

const ACTIVE = new Set(["queued", "running", "waiting"]);

export const isActiveJob = (job: Pick<NativeJob, "status">) => ACTIVE.has(job.status);

export interface ProjectJob {
  job: NativeJob;
  /** The run that started it: its summary names the work ("Uploading 1.3.0 (54)"). */
  run: SyncRun;
}

/**
 * The project's running and failed jobs of the given types, newest first, without the dismissed ones.
 * Completed and cancelled jobs are the user's own doing and are not listed.
 */
export function projectJobs(jobs: readonly NativeJob[], runs: readonly SyncRun[], types: readonly string[], dismissed: ReadonlySet<string>): ProjectJob[] {
  const runOf = new Map(runs.filter((r) => r.nativeJobId).map((r) => [r.nativeJobId!, r]));
  return jobs
    .filter((job) => types.includes(job.type) && (isActiveJob(job) || job.status === "failed") && !dismissed.has(job.id) && runOf.has(job.id))
    .map((job) => ({ job, run: runOf.get(job.id)! }))
    .sort((a, b) => b.job.createdAt - a.job.createdAt);
}

const PUBLISH_TITLES: Readonly<Record<string, string>> = { asc_publish: "Publish to App Store", play_publish: "Publish to Google Play" };

/**
 * What a listed job is called: a publish by its store (its run's summary tells a step, not the
 * work); an upload by its run's summary ("Uploading 1.3.0 (54)"), else the kind of work.
 */
export function jobTitle({ job, run }: ProjectJob): string {
  const publish = PUBLISH_TITLES[job.type];
  if (publish) return publish;
  if (run.summary) return run.summary;
  return job.type.endsWith("_build_upload") || job.type === "play_bundle_upload" ? "Build upload" : "Publish";
}

const DISMISSED_KEY = appKey("dismissed-jobs");
const KEPT_DISMISSALS = 200;

/** The jobs the user dismissed, kept across restarts. */
export function readDismissedJobs(): Set<string> {
  try {
    const stored = JSON.parse(localStore()?.getItem(DISMISSED_KEY) ?? "[]") as unknown;
    return new Set(Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string") : []);
  } catch {
    return new Set();
  }
}

export function writeDismissedJobs(ids: ReadonlySet<string>): void {
  try {
    localStore()?.setItem(DISMISSED_KEY, JSON.stringify([...ids].slice(-KEPT_DISMISSALS)));
  } catch {
    // Without storage a dismissal lasts as long as the page.
  }
}
