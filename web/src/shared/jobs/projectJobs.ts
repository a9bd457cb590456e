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
 * A failed App Store publish that left a recovery copy: its retry puts the store back as it was
 * before the publish instead of publishing again.
 */
export const retryRestores = (job: Pick<NativeJob, "type" | "status" | "recoveryAvailable">) =>
  job.type === "asc_publish" && job.status === "failed" && job.recoveryAvailable;

/** An App Store publish whose retry restored the store: the job ends "cancelled" in its rollback, though nobody cancelled it. */
export const isRestoredPublish = (job: Pick<NativeJob, "type" | "status" | "phase">) =>
  job.type === "asc_publish" && job.status === "cancelled" && job.phase === "rolling_back";

/** What a restored publish's run and card say, by whether the publish sent screenshots. */
export const RESTORED_SCREENSHOTS = "The earlier screenshots were restored; publish again to send the new ones.";
export const RESTORED_TEXTS = "The earlier texts were restored; publish again to send your changes.";
/** The same while it is not known what the publish sent. */
export const RESTORED_LISTING = "The App Store listing is back as it was before this publish; publish again to send your changes.";
const RESTORED_SUMMARIES: ReadonlySet<string> = new Set([RESTORED_SCREENSHOTS, RESTORED_TEXTS, RESTORED_LISTING]);

/** A run's state as the history names it: a restored publish's run is "cancelled" in the backend, "restored" here. */
export const runStatusLabel = (run: Pick<SyncRun, "status" | "summary">): string =>
  run.status === "cancelled" && run.summary !== undefined && RESTORED_SUMMARIES.has(run.summary) ? "restored" : run.status;

const isUpload = (type: string) => type.endsWith("_build_upload") || type === "play_bundle_upload";

/**
 * How a job that this view retried ended, when the view confirms that ending in its list: an
 * upload that completed, a publish whose retry restored the store. Null for endings the view
 * reports otherwise (a completed publish reloads the listing and says so) or not at all.
 */
export function jobEnding({ job, run }: ProjectJob, summary?: string): { badge: string; tone: "info" | "success"; text: string } | null {
  if (isRestoredPublish(job)) {
    const said = summary ?? run.summary;
    return { badge: "Restored", tone: "info", text: said !== undefined && RESTORED_SUMMARIES.has(said) ? said : RESTORED_LISTING };
  }
  if (job.status !== "completed" || !isUpload(job.type)) return null;
  return {
    badge: "Uploaded",
    tone: "success",
    text: job.type === "asc_build_upload" ? "Apple processes it for a few minutes. It shows up in the list, ready to send." : "Saved as a draft. Send it when you are ready.",
  };
}

/**
 * The project's running and failed jobs of the given types, newest first, without the dismissed
 * ones. Other endings are the user's own doing and are not listed, except the confirmed ending
 * (`jobEnding`) of a job the view retried (`retried`).
 */
export function projectJobs(
  jobs: readonly NativeJob[],
  runs: readonly SyncRun[],
  types: readonly string[],
  dismissed: ReadonlySet<string>,
  retried: ReadonlySet<string> = new Set(),
): ProjectJob[] {
  const runOf = new Map(runs.filter((r) => r.nativeJobId).map((r) => [r.nativeJobId!, r]));
  const shown = (job: NativeJob) => isActiveJob(job) || job.status === "failed" || (retried.has(job.id) && jobEnding({ job, run: runOf.get(job.id)! }) !== null);
  return jobs
    .filter((job) => types.includes(job.type) && !dismissed.has(job.id) && runOf.has(job.id) && shown(job))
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
  // A finished upload is named by its build: "Uploading 1.3.0 (54)" is over.
  if (run.summary) return job.status === "completed" ? run.summary.replace(/^Uploading /, "") : run.summary;
  return isUpload(job.type) ? "Build upload" : "Publish";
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
