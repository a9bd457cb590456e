import { useEffect, useRef, useState } from "react";
import { useBackend } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { formatSize } from "../shared/ui/versionText";
import { Button } from "../kit/Button";
import { RadioList, SegmentedControl } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Badge, Notice } from "../kit/status";
import { client } from "../native/client";
import type { LocalBuild, NativeJob } from "../native/types";
import type { UiProject } from "../store/uiStore";
import { publishPhaseLabel, ProgressCard, type ProgressState } from "../stores/public";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { ReleaseField, useNow } from "./pieces";
import { buildMatchesApp, localBuildLabel, playTrackLabel, playTrackOptions, type PlayTrack } from "./releaseState";
import { relativeTime } from "./relativeTime";
import { createSyncRun, markSyncRun } from "../shared/sync/syncRuns";

// Often enough that the bar takes every step of progress an upload writes (a chunk of a large
// bundle takes well under a second): the job list is one read of the local jobs store.
export const JOB_POLL_MS = 250;

export type ReleaseStore = "apple" | "google_play";

export interface BuildUploadDialogProps {
  project: UiProject;
  store: ReleaseStore;
  credentialId: string;
  found: LocalBuild[];
  initialPath?: string;
  onUploaded: () => void;
  onClose: () => void;
}

const isRunning = (job: NativeJob) => job.status === "queued" || job.status === "running";

/** The new builds first, then the earlier ones not among them. */
export function mergeBuilds(added: LocalBuild[], earlier: LocalBuild[]): LocalBuild[] {
  const paths = new Set(added.map((b) => b.path));
  return [...added, ...earlier.filter((b) => !paths.has(b.path))];
}

/** Chooses a build file and uploads it to a store, then follows the upload job. */
export function BuildUploadDialog({ project, store, credentialId, found, initialPath, onUploaded, onClose }: BuildUploadDialogProps) {
  const backend = useBackend();
  const apple = store === "apple";
  const kind = apple ? "ipa" : "aab";
  const expectedId = (apple ? project.ascBundleId : project.playPackageName) || undefined;
  const app = (apple ? project.ascAppId : project.playPackageName) ?? "";
  const storeName = apple ? "App Store Connect" : "Google Play";
  const folder = project.folderPath || undefined;

  const [builds, setBuilds] = useState<LocalBuild[]>(found);
  const [selected, setSelected] = useState<string | null>(() => initialPath ?? found.find((b) => buildMatchesApp(b, expectedId))?.path ?? null);
  const [track, setTrack] = useState<PlayTrack>("internal");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<"start" | "pick" | "downloads" | null>(null);
  const [job, setJob] = useState<NativeJob | null>(null);
  const [pollError, setPollError] = useState<string | null>(null);
  const upload = useRef<{ syncRunId: string; build: LocalBuild; track: PlayTrack } | null>(null);
  const onUploadedRef = useRef(onUploaded);
  onUploadedRef.current = onUploaded;
  const now = useNow(60_000);
  // Uploads of this store that an earlier start left running or failed, shown in the chooser.
  const earlier = useProjectJobs({ projectId: project.id, types: apple ? JOB_TYPES.appleBuildUpload : JOB_TYPES.playBundleUpload, active: job === null, onCompleted: () => onUploadedRef.current() });

  const selectedBuild = builds.find((b) => b.path === selected) ?? null;
  const canUpload = selectedBuild !== null && buildMatchesApp(selectedBuild, expectedId);

  const add = (added: LocalBuild[]) => {
    setBuilds((earlier) => mergeBuilds(added, earlier));
    const first = added.find((b) => buildMatchesApp(b, expectedId));
    if (first) setSelected(first.path);
  };

  const run = async (which: "pick" | "downloads", action: () => Promise<void>) => {
    setBusy(which);
    setError(null);
    try {
      await action();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const pick = () =>
    run("pick", async () => {
      const build = await client.pickBuildFile({ kind, root: folder });
      if (build) add([build]);
    });

  const lookInDownloads = () =>
    run("downloads", async () => {
      const found = await client.findLocalBuilds({ downloads: true, kind });
      if (found.length === 0) setError(`No recent .${kind} files in Downloads.`);
      add(found);
    });

  const start = async () => {
    if (!selectedBuild || !canUpload) return;
    setBusy("start");
    setError(null);
    let syncRunId: string | null = null;
    try {
      syncRunId = await createSyncRun(backend, project.id, "upload_build", store);
      const started = await client.startBuildUpload({
        credentialId,
        store,
        app,
        ...(expectedId ? { expectedId } : {}),
        path: selectedBuild.path,
        ...(apple ? {} : { track }),
      });
      upload.current = { syncRunId, build: selectedBuild, track };
      await markSyncRun(backend, syncRunId, { status: "running", nativeJobId: started.id, summary: `Uploading ${localBuildLabel(selectedBuild)}` });
      setPollError(null);
      setJob(started);
    } catch (failure) {
      const message = failureMessage(failure);
      setError(message);
      if (syncRunId) await markSyncRun(backend, syncRunId, { status: "failed", error: message });
    } finally {
      setBusy(null);
    }
  };

  /** Closes the run once the job has ended. */
  const finish = (ended: NativeJob) => {
    const current = upload.current;
    if (!current) return;
    upload.current = null;
    if (ended.status === "completed") {
      onUploadedRef.current();
      void markSyncRun(backend, current.syncRunId, { status: "completed" });
    } else {
      void markSyncRun(backend, current.syncRunId, { status: ended.status as "failed" | "cancelled", ...(ended.error ? { error: ended.error } : {}) });
    }
  };
  const finishRef = useRef(finish);
  finishRef.current = finish;

  const jobId = job?.id;
  const running = job !== null && isRunning(job);
  useEffect(() => {
    if (!jobId || !running) return;
    const timer = setInterval(() => {
      client.listJobs().then(
        (jobs) => {
          setPollError(null);
          const seen = jobs.find((j) => j.id === jobId);
          if (!seen) return;
          setJob(seen);
          if (!isRunning(seen)) finishRef.current(seen);
        },
        (failure) => setPollError(failureMessage(failure)),
      );
    }, JOB_POLL_MS);
    return () => clearInterval(timer);
  }, [jobId, running]);

  const cancelUpload = async () => {
    if (!job) return;
    try {
      const cancelled = await client.cancelJob(job.id);
      setJob(cancelled);
      // The poll stops with this answer, so the run is closed here.
      if (!isRunning(cancelled)) finish(cancelled);
    } catch {
      // The next poll shows how the job stands.
    }
  };

  if (job) {
    const state: ProgressState = job.status === "completed" ? "done" : job.status === "failed" || job.status === "cancelled" ? "failed" : "running";
    const cancelled = job.status === "cancelled";
    const shownBuild = upload.current?.build ?? selectedBuild;
    const shownTrack = upload.current?.track ?? track;
    const title = state === "done" ? "Uploaded" : cancelled ? "Upload cancelled" : state === "failed" ? "Upload failed" : `Uploading to ${storeName}`;
    const detail =
      state === "done"
        ? apple
          ? "Apple processes it for a few minutes. It shows up in the list, ready to send."
          : `Saved as a draft on ${playTrackLabel(shownTrack)}. Send it when you are ready.`
        : cancelled
          ? "Nothing was sent for review."
          : state === "failed"
            ? job.error || "The upload did not finish."
            : `${shownBuild ? localBuildLabel(shownBuild) : ""} · ${publishPhaseLabel(job.phase)}`;
    const errorLine = state === "failed" ? (cancelled ? null : (job.error ?? null)) : state === "running" ? pollError : null;
    const actions =
      state === "running" ? (
        <Button variant="secondary" disabled={!job.cancellable} onClick={() => void cancelUpload()}>
          Cancel upload
        </Button>
      ) : state === "failed" ? (
        <>
          <Button variant="secondary" onClick={onClose}>
            Close
          </Button>
          <Button onClick={() => setJob(null)}>Try again</Button>
        </>
      ) : (
        <Button onClick={onClose}>Done</Button>
      );
    return (
      <Dialog title="Upload build" onClose={onClose}>
        <ProgressCard state={state} title={title} detail={detail} phase={publishPhaseLabel(job.phase)} progress={job.progress} error={errorLine} actions={actions} />
      </Dialog>
    );
  }

  return (
    <Dialog
      title="Upload build"
      onClose={onClose}
      dismissable={busy !== "start"}
      footer={
        <>
          <Button variant="secondary" disabled={busy === "start"} onClick={onClose}>
            Cancel
          </Button>
          <Button loading={busy === "start"} disabled={!canUpload || busy !== null} onClick={() => void start()}>
            Upload
          </Button>
        </>
      }
    >
      {error && <Notice tone="error">{error}</Notice>}
      <ProjectJobsList jobs={earlier} phaseLabel={publishPhaseLabel} />
      {builds.length > 0 ? (
        <ReleaseField label="Build file">
          <RadioList
            ariaLabel="Build file"
            value={selected ?? ""}
            onChange={setSelected}
            options={builds.map((b) => {
              const other = !buildMatchesApp(b, expectedId);
              return {
                value: b.path,
                title: (
                  <>
                    <span title={b.path}>{b.fileName}</span>
                    {b.versionName && b.buildNumber ? ` · ${localBuildLabel(b)}` : ""}
                  </>
                ),
                meta: `${formatSize(b.size)} · ${relativeTime(b.modifiedAt, now)}`,
                trailing: other ? <Badge tone="amber">Other app</Badge> : undefined,
                disabled: other,
                disabledReason: other ? `This build is for ${b.appId}` : undefined,
              };
            })}
          />
        </ReleaseField>
      ) : (
        <p className="rl-muted">{folder ? `No .${kind} files from the last 30 days in the project folder.` : "Link the project folder in General to find builds here."}</p>
      )}
      <div className="tv-actions">
        <Button variant="secondary" size="sm" loading={busy === "pick"} disabled={busy !== null && busy !== "pick"} onClick={() => void pick()}>
          Choose file…
        </Button>
        <Button variant="secondary" size="sm" loading={busy === "downloads"} disabled={busy !== null && busy !== "downloads"} onClick={() => void lookInDownloads()}>
          Look in Downloads
        </Button>
      </div>
      {!apple && (
        <ReleaseField label="Draft on" hint="The bundle waits there as a draft. Nothing goes to review until you send it.">
          <SegmentedControl ariaLabel="Draft on" size="sm" value={track} onChange={setTrack} options={playTrackOptions} />
        </ReleaseField>
      )}
    </Dialog>
  );
}
