// The demonstration's builds and jobs: build uploads, store publishes and the jobs an earlier run
// left behind. Uploads advance with the clock and publishes one step, each only when jobs are listed.
import type * as T from "./types";
import { copy, fail, type DemoCommands, type DemoContext } from "./demoContext";
import { UPLOAD_DURATION_MS, downloadsBuild, sampleLocalBuilds } from "./demoSamples";

export interface UploadRecord {
  job: T.NativeJob;
  startedAt: number;
  build: T.LocalBuild;
  store: T.StartBuildUploadInput["store"];
  track?: string;
}

type PublishSteps = readonly { phase: string; progress: number }[];

interface PublishRecord {
  job: T.NativeJob;
  step: number;
  steps: PublishSteps;
}

export interface DemoJobsSetup {
  loadedAt: number;
  /** Jobs an earlier run left behind (see `DemoOptions.jobs`). */
  leftJobs: T.NativeJob[];
  /** Makes a finished upload's build appear in its store. */
  publishUpload: (upload: UploadRecord) => void;
}

export function createDemoJobs({ now, uuid }: DemoContext, setup: DemoJobsSetup) {
  const localBuilds = sampleLocalBuilds(setup.loadedAt);
  const leftJobs = new Map(setup.leftJobs.map((job) => [job.id, copy(job)]));
  const uploads = new Map<string, UploadRecord>();
  /** Store publish jobs: each listing of the jobs moves them one step. */
  const publishes = new Map<string, PublishRecord>();

  const newJob = (fields: Partial<T.NativeJob> & Pick<T.NativeJob, "id" | "type">): T.NativeJob => ({
    status: "running",
    phase: "validating",
    progress: 0.08,
    retryCount: 0,
    cancellable: true,
    createdAt: now(),
    updatedAt: now(),
    recoveryAvailable: false,
    ...fields,
  });

  const advancePublish = (publish: PublishRecord) => {
    const { job, steps } = publish;
    if (job.status !== "running") return;
    publish.step = Math.min(publish.step + 1, steps.length - 1);
    const step = steps[publish.step]!;
    job.phase = step.phase;
    job.progress = step.progress;
    job.updatedAt = now();
    if (step.progress >= 1) {
      job.status = "completed";
      job.cancellable = false;
    } else if (publish.step > 0) {
      job.cancellable = false;
    }
  };

  /** A retried job's end: a restore leaves the publish "cancelled" in its rollback, anything else completes. */
  const finishRetry = (job: T.NativeJob) => {
    const restored = job.phase === "rolling_back";
    Object.assign(job, { status: restored ? "cancelled" : "completed", progress: 1, cancellable: false, recoveryAvailable: false, updatedAt: now() });
  };

  const advanceUpload = (upload: UploadRecord) => {
    const { job } = upload;
    if (job.status !== "running") return;
    job.progress = Math.min(1, (now() - upload.startedAt) / UPLOAD_DURATION_MS);
    job.updatedAt = now();
    if (job.progress >= 1) {
      job.status = "completed";
      job.cancellable = false;
      setup.publishUpload(upload);
    } else if (job.progress > 0.85) {
      job.phase = upload.store === "apple" ? "apple_processing" : "committing";
    }
  };

  /** Starts a store publish job; the caller hands out a copy. */
  const startPublish = (type: T.NativeJob["type"], steps: PublishSteps): T.NativeJob => {
    const job = newJob({ id: uuid(), type, phase: "validating", progress: 0.05 });
    publishes.set(job.id, { job, step: 0, steps });
    return job;
  };

  const commands = {
    findLocalBuilds: async (input) => {
      const found = input.downloads ? [downloadsBuild(now())] : [localBuilds.apple, localBuilds.play];
      return input.kind ? found.filter((b) => b.kind === input.kind) : found;
    },
    pickBuildFile: async ({ kind }) => (kind === "ipa" ? localBuilds.apple : kind === "aab" ? localBuilds.play : null),
    startBuildUpload: async (input) => {
      const build =
        [localBuilds.apple, localBuilds.play].find((b) => b.path === input.path) ?? downloadsBuild(now());
      const job = newJob({
        id: uuid(),
        type: input.store === "apple" ? "asc_build_upload" : "play_bundle_upload",
        phase: "uploading_build",
        progress: 0.02,
      });
      const record: UploadRecord = { job, startedAt: now(), build, store: input.store };
      if (input.track !== undefined) record.track = input.track;
      uploads.set(job.id, record);
      return copy(job);
    },
    listJobs: async () => {
      for (const upload of uploads.values()) advanceUpload(upload);
      for (const publish of publishes.values()) advancePublish(publish);
      for (const job of leftJobs.values()) if (job.status === "running" && job.retryCount > 0) finishRetry(job);
      return [...[...uploads.values(), ...publishes.values()].map((u) => u.job), ...leftJobs.values()].map(copy);
    },
    retryJob: async (jobId) => {
      const job = leftJobs.get(jobId);
      if (job?.status !== "failed") fail("No failed demo job");
      delete job.error;
      const restores = job.type === "asc_publish" && job.recoveryAvailable;
      Object.assign(job, { status: "running", phase: restores ? "rolling_back" : "validating", progress: restores ? 0.1 : 0.02, retryCount: job.retryCount + 1, cancellable: !restores, updatedAt: now() });
      return copy(job);
    },
    cancelJob: async (jobId) => {
      const upload = uploads.get(jobId) ?? publishes.get(jobId);
      if (!upload) {
        return newJob({ id: jobId, type: "asc_publish", status: "cancelled", cancellable: false });
      }
      upload.job.status = "cancelled";
      upload.job.cancellable = false;
      return copy(upload.job);
    },
  } satisfies DemoCommands;

  return { startPublish, commands };
}

export type DemoJobs = ReturnType<typeof createDemoJobs>;
