// What the Google Play panel says above its cards: a failed reload or release-notes read, a failed
// action, the project's bundle uploads and how the last one ended, and a release action's success.
import { ErrorNotice } from "../errors/ErrorNotice";
import { failureMessage } from "../errors/failure";
import { FailedPanel } from "../kit/panelStates";
import { Notice } from "../kit/status";
import type { PlayBundle } from "../native/types";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import type { ProjectJobs } from "../shared/jobs/useProjectJobs";
import { publishPhaseLabel } from "../stores/public";
import { bundleTitle, playTrackLabel } from "./releaseState";

/** A finished upload's confirmation, from the status read after it: the bundle and where it waits. */
function uploadedText(bundle: PlayBundle): string {
  const where = bundle.tracks.length > 0 ? ` on ${bundle.tracks.map(playTrackLabel).join(", ")}` : "";
  return `${bundleTitle(bundle.name, bundle.versionCode)} is saved as a draft${where}. Send it when you are ready.`;
}

export interface PlayReleaseNoticesProps {
  loadError: string | null;
  /** Whether a status is shown, so that a failed reload is a notice above it. */
  hasStatus: boolean;
  onRefresh: () => void;
  notesError: unknown;
  retryNotes: () => void;
  actionError: string | null;
  dismissError: () => void;
  uploads: ProjectJobs;
  uploaded: PlayBundle | null;
  success: string | null;
  dismissSuccess: () => void;
}

export function PlayReleaseNotices({
  loadError,
  hasStatus,
  onRefresh,
  notesError,
  retryNotes,
  actionError,
  dismissError,
  uploads,
  uploaded,
  success,
  dismissSuccess,
}: PlayReleaseNoticesProps) {
  return (
    <>
      {loadError !== null && hasStatus && (
        <ErrorNotice error={loadError} onRetry={onRefresh} />
      )}
      {notesError !== undefined && (
        <FailedPanel title="The release notes could not load" message={failureMessage(notesError)} onRetry={retryNotes} />
      )}
      {actionError && (
        <ErrorNotice
          error={actionError}
          onDismiss={dismissError}
        />
      )}
      <ProjectJobsList
        jobs={uploads}
        phaseLabel={publishPhaseLabel}
        endedText={() => (uploaded ? uploadedText(uploaded) : undefined)}
      />
      {success && (
        <Notice tone="success" onDismiss={dismissSuccess}>
          {success}
        </Notice>
      )}
    </>
  );
}
