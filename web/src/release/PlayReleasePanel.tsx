// The Google Play side of the Builds section: the app's tracks with their releases, the staged
// production rollout's actions, and sending an uploaded bundle to a track, each recorded as a run.
import { useEffect, useState } from "react";
import { failureMessage } from "../errors/failure";
import { AndroidIcon } from "../shared/ui/icons";
import { Button } from "../kit/Button";
import { ContextMenu } from "../kit/ContextMenu";
import { EmptyState } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { useUiStore } from "../store/uiStore";
import type { ReleasePanelProps } from "./AppleReleasePanel";
import { JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { LocalBuildRow, ReleaseLayout, ReleaseSkeleton } from "./pieces";
import { PlayNewReleaseCard } from "./PlayNewReleaseCard";
import { PlayReleaseNotices } from "./PlayReleaseNotices";
import { PlayReleaseToolbar, type UploadRequest } from "./PlayReleaseToolbar";
import { PlayTracksCard } from "./PlayTracksCard";
import { rolloutMenu } from "./playRollout";
import { nextLocalBuild, releaseBadge, shownRelease } from "./releaseState";
import { useOpenStores } from "./useOpenStores";
import { usePlayBundleChoice } from "./usePlayBundleChoice";
import { usePlayReleaseActions } from "./usePlayReleaseActions";
import { usePlayReleaseStatus } from "./usePlayReleaseStatus";

export function PlayReleasePanel({
  project,
  active,
  storeSwitcher,
  onSummary,
}: ReleasePanelProps) {
  const openSettings = useUiStore((s) => s.openSettings);
  const openStores = useOpenStores();
  const {
    credential,
    packageName,
    links,
    status,
    loadError,
    loading,
    refresh,
    setStatus,
    local,
    notes,
    notesError,
    retryNotes,
    noteRelease,
  } = usePlayReleaseStatus(project, active);
  const choice = usePlayBundleChoice(status);
  const afterUpload = () => {
    choice.expectUpload();
    noteRelease();
    void refresh();
    local.refresh();
  };
  const uploads = useProjectJobs({
    projectId: project.id,
    types: JOB_TYPES.playBundleUpload,
    active,
    onCompleted: afterUpload,
  });

  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [linking, setLinking] = useState(false);
  const [upload, setUpload] = useState<UploadRequest>(null);

  const production = shownRelease(
    status?.tracks.find((t) => t.track === "production"),
  );
  const summary = status
    ? production
      ? releaseBadge(production)
      : { label: "Not in production", tone: "slate" as const }
    : null;
  const summaryLabel = summary?.label;
  const summaryTone = summary?.tone;
  useEffect(() => {
    onSummary(
      summaryLabel && summaryTone
        ? { label: summaryLabel, tone: summaryTone }
        : null,
    );
  }, [summaryLabel, summaryTone, onSummary]);

  const actions = usePlayReleaseActions({
    projectId: project.id,
    credential,
    packageName,
    status,
    production,
    bundleCode: choice.bundleCode,
    track: choice.track,
    percent: choice.percent,
    notes,
    setStatus,
    noteRelease,
  });

  const toolbar = (
    <PlayReleaseToolbar
      project={project}
      storeSwitcher={storeSwitcher}
      status={status}
      credential={credential}
      loading={loading}
      onRefresh={refresh}
      links={links}
      linking={linking}
      setLinking={setLinking}
      upload={upload}
      setUpload={setUpload}
      found={local.builds}
      onUploaded={afterUpload}
    />
  );

  if (credential === null || (credential !== undefined && !packageName)) {
    return (
      <ReleaseLayout toolbar={toolbar}>
        <EmptyState
          icon={<AndroidIcon size={28} />}
          title="Connect to Google Play"
          {...(credential === null
            ? { description: "Add a Google Play key first." }
            : {})}
          action={
            credential === null ? (
              <Button variant="secondary" onClick={openSettings}>
                Open Settings
              </Button>
            ) : (
              <Button onClick={() => openStores("google_play")}>
                Connect in Stores
              </Button>
            )
          }
        />
      </ReleaseLayout>
    );
  }

  const notices = (
    <PlayReleaseNotices
      loadError={loadError}
      hasStatus={status !== null}
      onRefresh={refresh}
      notesError={notesError}
      retryNotes={retryNotes}
      actionError={actions.actionError}
      dismissError={actions.dismissError}
      uploads={uploads}
      uploaded={choice.uploaded}
      success={actions.success}
      dismissSuccess={actions.dismissSuccess}
    />
  );
  if (!status) {
    return (
      <ReleaseLayout toolbar={toolbar}>
        {notices}
        {loadError === null ? (
          <ReleaseSkeleton />
        ) : (
          // The failed load takes the status's place; the toolbar and its menu keep working.
          <FailedPanel title="The Google Play status could not load" message={failureMessage(loadError)} onRetry={refresh} retrying={loading} />
        )}
      </ReleaseLayout>
    );
  }

  const offered = nextLocalBuild(
    local.builds,
    packageName,
    new Set(status.bundles.map((b) => String(b.versionCode))),
  );
  const localRow = offered && (
    <LocalBuildRow
      build={offered}
      onUpload={() => setUpload({ path: offered.path })}
    />
  );

  return (
    <ReleaseLayout toolbar={toolbar}>
      {notices}
      <PlayTracksCard
        status={status}
        production={production}
        links={links}
        rolloutBusy={actions.busy === "rollout"}
        onLink={() => setLinking(true)}
        onRolloutMenu={setMenuAt}
      />
      <PlayNewReleaseCard
        status={status}
        links={links}
        localRow={localRow}
        bundleCode={choice.bundleCode}
        chooseBundle={choice.chooseBundle}
        track={choice.track}
        setTrack={choice.setTrack}
        percent={choice.percent}
        setPercent={choice.setPercent}
        notesCount={notes.length}
        onEditNotes={() => openStores("google_play")}
        issue={actions.issue}
        onRetry={actions.retry}
        busy={actions.busy}
        onSend={() => void actions.send()}
      />
      {menuAt && (
        <ContextMenu
          x={menuAt.x}
          y={menuAt.y}
          actions={rolloutMenu(production, actions.changeRollout)}
          onClose={() => setMenuAt(null)}
        />
      )}
    </ReleaseLayout>
  );
}
