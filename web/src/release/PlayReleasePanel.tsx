// The Google Play side of the Builds section: the app's tracks with their releases, the staged
// production rollout's actions, and sending an uploaded bundle to a track, each recorded as a run.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import type { PlayListingRow } from "../backend/storeRecords";
import { ErrorNotice } from "../errors/ErrorNotice";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { AndroidIcon } from "../shared/ui/icons";
import { confirmAction } from "../shared/ui/versionText";
import { Button } from "../kit/Button";
import { ContextMenu } from "../kit/ContextMenu";
import { RadioList, SegmentedControl } from "../kit/controls";
import { Card, CardHeader, EmptyState } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Badge, Notice } from "../kit/status";
import { client } from "../native/client";
import type {
  PlayBundle,
  PlayReleaseOutcome,
  PlayReleaseStatus,
  ReleaseIssue,
} from "../native/types";
import { useUiStore } from "../store/uiStore";
import { playConsoleLinks } from "../shared/stores/consoleLinks";
import type { ReleasePanelProps } from "./AppleReleasePanel";
import { describePlayIssue, type PlayRetry } from "./describePlayIssue";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { publishPhaseLabel } from "../stores/public";
import { BuildUploadDialog } from "./BuildUploadDialog";
import { PlayConsoleLinkDialog } from "./PlayConsoleLinkDialog";
import {
  LocalBuildRow,
  ReleaseField,
  ReleaseHeaderActions,
  ReleaseIssueList,
  ReleaseLayout,
  ReleaseSkeleton,
  type HeaderMenuEntry,
} from "./pieces";
import {
  bundleMeta,
  bundleTitle,
  defaultBundle,
  defaultPlayTrack,
  nextLocalBuild,
  nextRolloutStep,
  playTrackLabel,
  playTrackOptions,
  productionTopCode,
  releaseBadge,
  releaseDescription,
  rolloutSteps,
  shownRelease,
  waitingDraft,
  type PlayTrack,
} from "./releaseState";
import { recordAction } from "../shared/sync/syncRuns";
import { useLocalBuilds } from "./useLocalBuilds";
import { useOpenStores } from "./useOpenStores";
import { useReleaseStatus } from "./useReleaseStatus";
import { useStoreCredential } from "../shared/stores/useStoreCredential";

/** Status is read again every minute for ten minutes after a release action. */
export const PLAY_POLL_MS = 60_000;
export const PLAY_POLL_WINDOW_MS = 10 * 60_000;

type RolloutAction =
  | { action: "complete" | "halt" | "resume" }
  | { action: "percent"; percent: number };
/** The change a shown issue refused, so that its remedy sends that same change again. */
type Refused = { kind: "send" } | { kind: "rollout"; change: RolloutAction };

const STANDARD_TRACKS = ["production", "beta", "alpha", "internal"];

/** A finished upload's confirmation, from the status read after it: the bundle and where it waits. */
function uploadedText(bundle: PlayBundle): string {
  const where = bundle.tracks.length > 0 ? ` on ${bundle.tracks.map(playTrackLabel).join(", ")}` : "";
  return `${bundleTitle(bundle.name, bundle.versionCode)} is saved as a draft${where}. Send it when you are ready.`;
}

function rolloutTitle(change: RolloutAction): string {
  switch (change.action) {
    case "complete":
      return "Release to everyone";
    case "halt":
      return "Halt the rollout";
    case "resume":
      return "Resume the rollout";
    default:
      return `Raise to ${change.percent}%`;
  }
}

export function PlayReleasePanel({
  project,
  active,
  storeSwitcher,
  onSummary,
}: ReleasePanelProps) {
  const backend = useBackend();
  const openSettings = useUiStore((s) => s.openSettings);
  const openStores = useOpenStores();
  const credential = useStoreCredential(project.id, "google_play");
  const packageName = project.playPackageName ?? "";
  const links = useMemo(
    () =>
      playConsoleLinks(
        packageName,
        project.playDeveloperId,
        project.playConsoleAppId,
      ),
    [packageName, project.playDeveloperId, project.playConsoleAppId],
  );
  const [lastReleaseAt, setLastReleaseAt] = useState(0);
  const key =
    credential && packageName ? `play:${project.id}:${packageName}` : null;
  const load = useCallback(
    () =>
      client.getPlayReleaseStatus({
        credentialId: credential ?? "",
        packageName,
      }),
    [credential, packageName],
  );
  const pollMs = useCallback(
    () =>
      Date.now() - lastReleaseAt < PLAY_POLL_WINDOW_MS ? PLAY_POLL_MS : null,
    [lastReleaseAt],
  );
  const {
    status,
    error: loadError,
    loading,
    refresh,
    setStatus,
  } = useReleaseStatus<PlayReleaseStatus>({ key, load, active, pollMs });
  const local = useLocalBuilds(
    project.folderPath,
    "aab",
    active && Boolean(packageName),
  );
  // After an upload the status is read again and the bundle it added is chosen and confirmed.
  const [uploaded, setUploaded] = useState<PlayBundle | null>(null);
  const knownBeforeUpload = useRef<ReadonlySet<number> | null>(null);
  const statusRef = useRef(status);
  statusRef.current = status;
  const afterUpload = () => {
    // Without a status read before, nothing tells the new bundle from the others.
    const before = statusRef.current;
    knownBeforeUpload.current = before ? new Set(before.bundles.map((b) => b.versionCode)) : null;
    setLastReleaseAt(Date.now());
    void refresh();
    local.refresh();
  };
  const uploads = useProjectJobs({
    projectId: project.id,
    types: JOB_TYPES.playBundleUpload,
    active,
    onCompleted: afterUpload,
  });
  // The release notes come from the listing; their failure is shown here, not for the section.
  const { data: rows, error: notesError, retry: retryNotes } = useQueryState<PlayListingRow[]>(api.playListings.byProject, {
    projectId: project.id,
  });

  const [bundleCode, setBundleCode] = useState<number | null>(null);
  const [track, setTrack] = useState<PlayTrack>("internal");
  const [percent, setPercent] = useState(100);
  const [issue, setIssue] = useState<{
    issue: ReleaseIssue;
    refused: Refused;
  } | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState<"send" | "rollout" | null>(null);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [linking, setLinking] = useState(false);
  const [upload, setUpload] = useState<{ path?: string } | null>(null);

  const production = shownRelease(
    status?.tracks.find((t) => t.track === "production"),
  );
  const staged =
    production?.status === "inProgress" || production?.status === "halted";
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

  // A new status keeps the chosen bundle while it is still offered, else picks the default one;
  // the first status that shows a bundle an upload just added picks that one.
  useEffect(() => {
    if (!status) return;
    const known = knownBeforeUpload.current;
    const added = known ? status.bundles.find((b) => !known.has(b.versionCode)) : undefined;
    if (added) {
      knownBeforeUpload.current = null;
      setUploaded(added);
    }
    setBundleCode((kept) => {
      if (!added && kept !== null && status.bundles.some((b) => b.versionCode === kept))
        return kept;
      const chosen = added ?? defaultBundle(status);
      setTrack(defaultPlayTrack(chosen));
      setPercent(100);
      return chosen?.versionCode ?? null;
    });
  }, [status]);

  const notes = (rows ?? [])
    .map((r) => ({ locale: r.draft.locale, text: r.draft.releaseNotes ?? "" }))
    .filter((n) => n.text.trim() !== "");

  const apply = (
    outcome: PlayReleaseOutcome,
    refused: Refused,
    done: string,
  ) => {
    if (outcome.status) setStatus(outcome.status);
    setIssue(
      outcome.released || !outcome.issue
        ? null
        : { issue: outcome.issue, refused },
    );
    if (outcome.released) {
      setSuccess(done);
      setLastReleaseAt(Date.now());
    }
  };
  const journal = (
    command: () => Promise<PlayReleaseOutcome>,
    summaryText: string,
  ) =>
    recordAction(
      backend,
      { projectId: project.id, kind: "release_build", provider: "google_play" },
      command,
      (o) =>
        o.released
          ? { summary: summaryText }
          : { error: o.issue?.detail || "Refused" },
    );

  const send = async (retry?: PlayRetry) => {
    const bundle = status?.bundles.find((b) => b.versionCode === bundleCode);
    if (!credential || !packageName || !bundle) return;
    const title = bundleTitle(bundle.name, bundle.versionCode);
    const label = playTrackLabel(track);
    const stagedSend = track === "production" && percent < 100;
    if (!retry) {
      const message =
        track === "internal"
          ? "Internal testers get it within minutes."
          : stagedSend
            ? `${percent}% of users get it once Google has reviewed it.`
            : "Google reviews it before it goes out.";
      if (
        !(await confirmAction({
          title: `Send ${title} to ${label}?`,
          message,
          confirmLabel: "Send",
        }))
      )
        return;
    }
    setBusy("send");
    setActionError(null);
    setSuccess(null);
    try {
      const asDraft = retry === "draft";
      const outcome = await journal(
        () =>
          client.releasePlayBundle({
            credentialId: credential,
            packageName,
            track,
            versionCode: bundle.versionCode,
            ...(stagedSend ? { rolloutPercent: percent } : {}),
            asDraft,
            saveWithoutReview: retry === "withoutReview",
            releaseNotes: notes,
          }),
        asDraft
          ? `${title} saved as a draft on ${label}`
          : `${title} sent to ${label}`,
      );
      apply(
        outcome,
        { kind: "send" },
        asDraft
          ? `${title} saved as a draft on ${label}.`
          : retry === "withoutReview"
            ? `${title} is ready on ${label}. Send it from Publishing overview.`
            : `${title} sent to ${label}.`,
      );
    } catch (failure) {
      setActionError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const changeRollout = async (
    change: RolloutAction,
    saveWithoutReview = false,
  ) => {
    if (!credential || !packageName || !production) return;
    const description = releaseDescription(production);
    const title = rolloutTitle(change);
    if (!saveWithoutReview) {
      const halt = change.action === "halt";
      if (
        !(await confirmAction({
          title: `${title}?`,
          message: description,
          confirmLabel: halt ? "Halt" : "Confirm",
          destructive: halt,
        }))
      )
        return;
    }
    setBusy("rollout");
    setActionError(null);
    try {
      const outcome = await journal(
        () =>
          client.updatePlayRollout({
            credentialId: credential,
            packageName,
            action: change.action,
            ...(change.action === "percent" ? { percent: change.percent } : {}),
            saveWithoutReview,
          }),
        `${description}: ${title.toLowerCase()}`,
      );
      apply(
        outcome,
        { kind: "rollout", change },
        `${description}: ${title.toLowerCase()}.`,
      );
    } catch (failure) {
      setActionError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  // A refused rollout change is sent again as that change; it never becomes a new release.
  const retry = (how: unknown) => {
    if (!issue) return;
    if (issue.refused.kind === "rollout") {
      if (how === "withoutReview")
        void changeRollout(issue.refused.change, true);
      return;
    }
    void send(how as PlayRetry);
  };

  const toolbar = (
    <>
      {storeSwitcher}
      {(status || credential) && (
        <ReleaseHeaderActions
          fetchedAt={status?.fetchedAt ?? null}
          loading={loading}
          onRefresh={refresh}
          {...(links
            ? {
                menu: [
                  {
                    label: "Open Play Console",
                    run: () => void openExternal(links.dashboard),
                  },
                  {
                    label: "Releases",
                    run: () => void openExternal(links.releases),
                  },
                  {
                    label: "Upload bundle…",
                    run: () => credential && setUpload({}),
                    separated: true,
                  },
                  {
                    label: links.exact
                      ? "Change Play Console link"
                      : "Link Play Console",
                    run: () => setLinking(true),
                  },
                ] satisfies HeaderMenuEntry[],
              }
            : {})}
        />
      )}
      {linking && (
        <PlayConsoleLinkDialog
          project={project}
          onClose={() => setLinking(false)}
        />
      )}
      {upload && credential && (
        <BuildUploadDialog
          project={project}
          store="google_play"
          credentialId={credential}
          found={local.builds}
          {...(upload.path ? { initialPath: upload.path } : {})}
          onUploaded={afterUpload}
          onClose={() => setUpload(null)}
        />
      )}
    </>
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
    <>
      {loadError !== null && status && (
        <ErrorNotice error={loadError} onRetry={refresh} />
      )}
      {notesError !== undefined && (
        <FailedPanel title="The release notes could not load" message={failureMessage(notesError)} onRetry={retryNotes} />
      )}
      {actionError && (
        <ErrorNotice
          error={actionError}
          onDismiss={() => setActionError(null)}
        />
      )}
      <ProjectJobsList
        jobs={uploads}
        phaseLabel={publishPhaseLabel}
        endedText={() => (uploaded ? uploadedText(uploaded) : undefined)}
      />
      {success && (
        <Notice tone="success" onDismiss={() => setSuccess(null)}>
          {success}
        </Notice>
      )}
    </>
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

  const tracks = [
    ...STANDARD_TRACKS.map(
      (name) =>
        status.tracks.find((t) => t.track === name) ?? {
          track: name,
          releases: [],
        },
    ),
    ...status.tracks.filter(
      (t) => !STANDARD_TRACKS.includes(t.track) && t.releases.length > 0,
    ),
  ];
  const top = productionTopCode(status);
  // Production takes only a bundle newer than the one it has: anything else has nothing to send.
  const nothingToSend = track === "production" && bundleCode !== null && bundleCode <= top;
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
  const chosenOption = playTrackOptions.find((o) => o.value === track);
  const next = production ? nextRolloutStep(production) : 100;
  const rolloutMenu =
    production?.status === "halted"
      ? [
          {
            label: "Resume",
            run: () => void changeRollout({ action: "resume" }),
          },
          {
            label: "Release to everyone",
            run: () => void changeRollout({ action: "complete" }),
          },
        ]
      : [
          ...(next < 100
            ? [
                {
                  label: `Raise to ${next}%`,
                  run: () =>
                    void changeRollout({ action: "percent", percent: next }),
                },
              ]
            : []),
          {
            label: "Release to everyone",
            run: () => void changeRollout({ action: "complete" }),
          },
          {
            label: "Halt",
            run: () => void changeRollout({ action: "halt" }),
            separated: true,
            danger: true,
          },
        ];

  return (
    <ReleaseLayout toolbar={toolbar}>
      {notices}
      <Card>
        <CardHeader
          icon={<AndroidIcon size={18} />}
          title="Tracks"
          hint="Review status is shown in Play Console."
          {...(links && !links.exact
            ? {
                actions: (
                  <Button
                    variant="ghost"
                    size="sm"
                    onClick={() => setLinking(true)}
                  >
                    Link Play Console
                  </Button>
                ),
              }
            : {})}
        />
        <ul className="rl-play-tracks">
          {tracks.map((t) => {
            const shown = shownRelease(t);
            const draft = waitingDraft(t);
            const badge = releaseBadge(shown);
            return (
              <li
                key={t.track}
                className="rl-play-track"
                aria-label={playTrackLabel(t.track)}
              >
                <span className="rl-play-track-name">
                  {playTrackLabel(t.track)}
                </span>
                <span className="rl-play-track-release">
                  {releaseDescription(shown)}
                  {draft && shown && ` · Draft: ${releaseDescription(draft)}`}
                </span>
                {t.track === "production" && staged && (
                  <Button
                    variant="secondary"
                    size="sm"
                    loading={busy === "rollout"}
                    onClick={(e) => {
                      const rect = (
                        e.currentTarget as HTMLElement
                      ).getBoundingClientRect();
                      setMenuAt({ x: rect.left, y: rect.bottom });
                    }}
                  >
                    Rollout
                  </Button>
                )}
                <Badge tone={badge.tone}>{badge.label}</Badge>
                {links && (
                  <Button
                    variant="ghost"
                    size="sm"
                    aria-label={`Open in Play Console: ${playTrackLabel(t.track)}`}
                    onClick={() => void openExternal(links.track(t.track))}
                  >
                    Open in Play Console
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      </Card>
      <Card>
        <CardHeader title="New release" />
        {status.bundles.length === 0 ? (
          <>
            {localRow}
            <p className="rl-empty">
              No bundles in Google Play yet
              {links && (
                <Button
                  variant="ghost"
                  size="sm"
                  onClick={() => void openExternal(links.bundles)}
                >
                  Play Console
                </Button>
              )}
            </p>
          </>
        ) : (
          <>
            <ReleaseField
              label="Bundle"
              hint="App bundles uploaded to Google Play, newest first."
            >
              {!defaultBundle(status) && (
                <p className="rl-empty">
                  Production already has the newest bundle. Upload a new one to
                  release it.
                </p>
              )}
              <RadioList
                ariaLabel="Bundle"
                value={bundleCode === null ? "" : String(bundleCode)}
                options={status.bundles
                  .slice(0, 5)
                  .map((b) => ({
                    value: String(b.versionCode),
                    title: bundleTitle(b.name, b.versionCode),
                    meta: bundleMeta(b, top),
                  }))}
                onChange={(value) => {
                  const chosen =
                    status.bundles.find(
                      (b) => String(b.versionCode) === value,
                    ) ?? null;
                  knownBeforeUpload.current = null;
                  setBundleCode(chosen?.versionCode ?? null);
                  setTrack(defaultPlayTrack(chosen));
                  setPercent(100);
                }}
              />
              {localRow}
            </ReleaseField>
            <ReleaseField label="Track">
              <SegmentedControl
                ariaLabel="Track"
                value={track}
                options={playTrackOptions}
                onChange={setTrack}
              />
            </ReleaseField>
            {track === "production" && (
              <ReleaseField
                label="Rollout"
                hint="The share of users who get it first. Raise it later from Tracks."
              >
                <SegmentedControl
                  ariaLabel="Rollout"
                  size="sm"
                  value={String(percent)}
                  options={rolloutSteps.map((step) => ({
                    value: String(step),
                    label: `${step}%`,
                  }))}
                  onChange={(value) => setPercent(Number(value))}
                />
              </ReleaseField>
            )}
            <p className="rl-whats-new">
              What&apos;s new:{" "}
              {notes.length === 0
                ? "none"
                : notes.length === 1
                  ? "1 language"
                  : `${notes.length} languages`}
              <Button
                variant="ghost"
                size="sm"
                onClick={() => openStores("google_play")}
              >
                Edit
              </Button>
            </p>
            {issue && (
              <ReleaseIssueList
                issues={[issue.issue]}
                describe={(i) =>
                  describePlayIssue(i, links, issue.refused.kind === "rollout")
                }
                onRetry={retry}
                busy={busy !== null}
              />
            )}
            <Button
              disabled={bundleCode === null || nothingToSend}
              loading={busy === "send"}
              {...(bundleCode === null ? { tooltip: "Choose a bundle" } : nothingToSend ? { tooltip: "Production already has this bundle or a newer one" } : {})}
              onClick={() => void send()}
            >
              Send to {chosenOption?.label}
            </Button>
          </>
        )}
      </Card>
      {menuAt && (
        <ContextMenu
          x={menuAt.x}
          y={menuAt.y}
          actions={rolloutMenu}
          onClose={() => setMenuAt(null)}
        />
      )}
    </ReleaseLayout>
  );
}
