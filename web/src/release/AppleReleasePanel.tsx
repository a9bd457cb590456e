import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useBackend } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { openExternal } from "../errors/openExternal";
import { confirmAction } from "../shared/ui/versionText";
import { Button } from "../kit/Button";
import { RadioList } from "../kit/controls";
import { AppleIcon } from "../kit/icons";
import { Card, EmptyState } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Badge, Notice } from "../kit/status";
import { client } from "../native/client";
import type { AppleReleaseStatus, ReleaseIssue } from "../native/types";
import { useUiStore, type UiProject } from "../store/uiStore";
import { appStoreConnectLinks } from "../shared/stores/appStoreConnectLinks";
import { NewAppleVersionDialog, publishPhaseLabel } from "../stores/public";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { BuildUploadDialog } from "./BuildUploadDialog";
import { describeAppleIssue } from "./describeAppleIssue";
import { LocalBuildRow, ReleaseField, ReleaseHeaderActions, ReleaseIssueList, ReleaseLayout, ReleaseSkeleton, useNow, type HeaderMenuEntry } from "./pieces";
import { type Badge as BadgeValue, buildState, buildStateBadges, defaultBuildId, isEditablePhase, newerBuild, nextLocalBuild, phaseBadge, releaseSummary, suggestedVersion } from "./releaseState";
import { relativeTime } from "./relativeTime";
import { ReviewProgressRow } from "./ReviewProgressRow";
import { SendToReviewDialog, type ReleaseType } from "./SendToReviewDialog";
import { recordAction } from "../shared/sync/syncRuns";
import { useLocalBuilds } from "./useLocalBuilds";
import { useOpenStores } from "./useOpenStores";
import { useReleaseStatus } from "./useReleaseStatus";
import { useStoreCredential } from "../shared/stores/useStoreCredential";

/** The props both store panels take. */
export interface ReleasePanelProps {
  project: UiProject;
  active: boolean;
  storeSwitcher: ReactNode;
  onSummary: (summary: BadgeValue | null) => void;
}

/** How long the App Store panel waits before reading the status again. */
export function applePollMs(status: AppleReleaseStatus): number | null {
  if (status.builds.some((b) => b.processingState === "PROCESSING")) return 30_000;
  const phase = status.current?.phase;
  if (phase === "waiting" || phase === "in_review" || phase === "releasing") return 120_000;
  return null;
}

export function AppleReleasePanel({ project, active, storeSwitcher, onSummary }: ReleasePanelProps) {
  const backend = useBackend();
  const openSettings = useUiStore((s) => s.openSettings);
  const openStores = useOpenStores();
  const credential = useStoreCredential(project.id, "app_store_connect");
  const appId = project.ascAppId ?? "";
  const links = useMemo(() => appStoreConnectLinks(appId), [appId]);
  const key = credential && appId ? `apple:${project.id}:${appId}` : null;
  const load = useCallback(() => client.getAppleReleaseStatus({ credentialId: credential ?? "", appId }), [credential, appId]);
  const { status, error: loadError, loading, refresh, setStatus } = useReleaseStatus<AppleReleaseStatus>({ key, load, active, pollMs: applePollMs });
  const local = useLocalBuilds(project.folderPath, "ipa", active && Boolean(appId));
  const uploads = useProjectJobs({
    projectId: project.id,
    types: JOB_TYPES.appleBuildUpload,
    active,
    onCompleted: () => {
      void refresh();
      local.refresh();
    },
  });
  const now = useNow(60_000);

  const [selectedBuild, setSelectedBuild] = useState<string | null>(null);
  const [issues, setIssues] = useState<ReleaseIssue[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState<"cancel" | "release" | null>(null);
  const [sendOpen, setSendOpen] = useState(false);
  const [newVersion, setNewVersion] = useState<string | null>(null);
  const [upload, setUpload] = useState<{ path?: string } | null>(null);

  const summary = releaseSummary(status);
  const summaryLabel = summary?.label;
  const summaryTone = summary?.tone;
  useEffect(() => {
    onSummary(summaryLabel && summaryTone ? { label: summaryLabel, tone: summaryTone } : null);
  }, [summaryLabel, summaryTone, onSummary]);

  const current = status?.current;
  const builds = useMemo(() => status?.builds ?? [], [status]);
  const attachedId = current?.build?.id;
  const versionString = current?.versionString;
  useEffect(() => {
    setSelectedBuild((kept) => {
      const still = builds.find((b) => b.id === kept);
      if (still && buildState(still, versionString) === "ok") return kept;
      return defaultBuildId(builds, attachedId, versionString);
    });
  }, [builds, attachedId, versionString]);

  const knownNumbers = new Set([...builds.map((b) => b.buildNumber), ...(status?.newestBuild ? [status.newestBuild.buildNumber] : [])]);
  const offered = !current || isEditablePhase(current.phase) ? nextLocalBuild(local.builds, project.ascBundleId, knownNumbers) : null;

  const record = <R,>(kind: "submit_review" | "cancel_review" | "release_build", command: () => Promise<R>, toRecord: (answer: R) => { summary: string } | { error: string }) =>
    recordAction(backend, { projectId: project.id, kind, provider: "apple" }, command, toRecord);

  const submit = async (releaseType: ReleaseType, usesNonExemptEncryption: boolean | undefined) => {
    const build = builds.find((b) => b.id === selectedBuild);
    if (!credential || !current || !build) return false;
    const outcome = await record(
      "submit_review",
      () =>
        client.submitAppleReview({
          credentialId: credential,
          appId,
          versionId: current.id,
          buildId: build.id,
          releaseType,
          ...(usesNonExemptEncryption === undefined ? {} : { usesNonExemptEncryption }),
        }),
      (o) => (o.submitted ? { summary: `${current.versionString} (${build.buildNumber}) sent for review` } : { error: o.issues.map((i) => i.detail || i.kind).join("\n") }),
    );
    if (outcome.status) setStatus(outcome.status);
    setIssues(outcome.submitted ? [] : outcome.issues);
    if (outcome.submitted) setNotice(`${current.versionString} is waiting for App Review.`);
    return outcome;
  };

  // A cancelled review brings the draft back: its "Send to review" takes the focus from "Cancel review".
  const sendButton = useRef<HTMLButtonElement>(null);
  const focusSend = useRef(false);
  useEffect(() => {
    if (!focusSend.current) return;
    focusSend.current = false;
    sendButton.current?.focus();
  });

  /** Cancel and release: ask first, then run the recorded command and show the status it answers. */
  const changeRelease = async (
    kind: "cancel" | "release",
    question: Parameters<typeof confirmAction>[0],
    command: () => Promise<AppleReleaseStatus>,
    summary: string,
    done: string,
  ) => {
    if (!(await confirmAction(question))) return;
    setBusy(kind);
    setActionError(null);
    try {
      setStatus(await record(kind === "cancel" ? "cancel_review" : "release_build", command, () => ({ summary })));
      setNotice(done);
      focusSend.current = kind === "cancel";
    } catch (failure) {
      setActionError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const cancelReview = () => {
    const submission = status?.submission;
    if (!credential || !appId || !current || !submission) return;
    void changeRelease(
      "cancel",
      { title: "Cancel the review?", message: "The version goes back to draft. You can send it again.", confirmLabel: "Cancel review", destructive: true },
      () => client.cancelAppleReview({ credentialId: credential, appId, submissionId: submission.id }),
      `${current.versionString} review cancelled`,
      "Review cancelled.",
    );
  };

  const release = () => {
    if (!credential || !appId || !current) return;
    void changeRelease(
      "release",
      { title: `Release ${current.versionString} now?`, message: "It goes live on the App Store. This can't be undone.", confirmLabel: "Release" },
      () => client.releaseAppleVersion({ credentialId: credential, appId, versionId: current.id }),
      `${current.versionString} released`,
      `${current.versionString} is on its way to the App Store.`,
    );
  };

  const menu: HeaderMenuEntry[] = links
    ? [
        { label: "Open App Store Connect", run: () => void openExternal(links.version) },
        { label: "TestFlight", run: () => void openExternal(links.testFlight) },
        { label: "App Review", run: () => void openExternal(links.reviewSubmissions) },
        { label: "Upload build…", run: () => setUpload({}), separated: true },
      ]
    : [];

  const toolbar = (
    <>
      {storeSwitcher}
      {(status || credential) && <ReleaseHeaderActions fetchedAt={status?.fetchedAt} loading={loading} onRefresh={() => void refresh()} menu={menu} />}
    </>
  );

  const retryLoad = () => void refresh();
  // Without a status the failed load takes the status's place; with one it is a notice above it.
  const loadFailure = loadError && !status ? <FailedPanel title="The App Store status could not load" message={failureMessage(loadError)} onRetry={retryLoad} retrying={loading} /> : null;
  const notices = (
    <>
      {loadError && status && <ErrorNotice error={loadError} onRetry={retryLoad} />}
      {actionError && <ErrorNotice error={actionError} onDismiss={() => setActionError(null)} />}
      <ProjectJobsList jobs={uploads} phaseLabel={publishPhaseLabel} />
      {notice && (
        <Notice tone="success" onDismiss={() => setNotice(null)}>
          {notice}
        </Notice>
      )}
    </>
  );

  const localRow = offered && <LocalBuildRow build={offered} onUpload={() => setUpload({ path: offered.path })} />;

  let content: ReactNode;
  if (credential === null) {
    content = <EmptyState icon={<AppleIcon size={28} />} title="Connect to App Store" description="Add an App Store Connect key first." action={<Button onClick={openSettings}>Open Settings</Button>} />;
  } else if (!appId) {
    content = <EmptyState icon={<AppleIcon size={28} />} title="Connect to App Store" action={<Button onClick={() => openStores("apple")}>Connect in Stores</Button>} />;
  } else if (!status) {
    content = (
      <>
        {notices}
        {loadFailure ?? <ReleaseSkeleton />}
        {loadFailure && localRow}
      </>
    );
  } else if (current) {
    const badge = phaseBadge(current.phase);
    const header = (
      <div className="rl-card-header">
        <h2>{current.versionString}</h2>
        {status.live && <span className="rl-muted">Live {status.live.versionString}</span>}
        <Badge tone={badge.tone}>{badge.label}</Badge>
      </div>
    );
    if (isEditablePhase(current.phase)) {
      const rejected = current.phase === "rejected";
      content = (
        <>
          {notices}
          <Card className="rl-card">
            {header}
            {rejected && (
              <Notice
                tone="error"
                action={
                  links && (
                    <Button variant="secondary" size="sm" onClick={() => void openExternal(links.reviewSubmissions)}>
                      Open App Review
                    </Button>
                  )
                }
              >
                Apple rejected this version. Fix it, then send it again.
              </Notice>
            )}
            <ReleaseField label="Build" hint="Builds you upload from Xcode, EAS or Transporter show up here once Apple has processed them.">
              {builds.length > 0 ? (
                <RadioList
                  ariaLabel="Build"
                  value={selectedBuild ?? ""}
                  onChange={setSelectedBuild}
                  options={builds.map((b) => {
                    const state = buildState(b, current.versionString);
                    const stateBadge = state === "ok" ? null : buildStateBadges[state];
                    const uploaded = relativeTime(b.uploadedAt, now);
                    return {
                      value: b.id,
                      title: `${b.versionString ?? current.versionString} (${b.buildNumber})`,
                      meta: uploaded ? `Uploaded ${uploaded}` : undefined,
                      trailing:
                        b.id === attachedId || stateBadge ? (
                          <>
                            {b.id === attachedId && <Badge tone="blue">Attached</Badge>}
                            {stateBadge && <Badge tone={stateBadge.tone}>{stateBadge.label}</Badge>}
                          </>
                        ) : undefined,
                      disabled: state !== "ok",
                      disabledReason: stateBadge?.reason,
                    };
                  })}
                />
              ) : (
                <div className="rl-dashed">
                  <span>No build for {current.versionString} yet</span>
                  {links && (
                    <Button variant="secondary" size="sm" onClick={() => void openExternal(links.testFlight)}>
                      TestFlight
                    </Button>
                  )}
                </div>
              )}
              {localRow}
            </ReleaseField>
            <ReleaseIssueList issues={issues} describe={(i) => describeAppleIssue(i, links)} />
            <div className="tv-actions">
              <Button ref={sendButton} disabled={!selectedBuild} onClick={() => setSendOpen(true)}>
                {rejected ? "Send again" : "Send to review"}
              </Button>
            </div>
          </Card>
        </>
      );
    } else {
      content = (
        <>
          {notices}
          <Card className="rl-card">
            {header}
            <ReviewProgressRow
              phase={current.phase}
              buildNumber={current.build?.buildNumber}
              since={status.submission?.submittedAt}
              busy={busy}
              onCancel={status.submission ? cancelReview : undefined}
              onRelease={release}
              onOpen={links ? () => void openExternal(links.version) : undefined}
            />
          </Card>
        </>
      );
    }
  } else {
    const newer = newerBuild(status);
    content = (
      <>
        {notices}
        <Card className="rl-card">
          <div className="rl-card-header">
            <h2>{status.live ? status.live.versionString : "No version yet"}</h2>
            {status.live && <Badge tone="green">Live</Badge>}
          </div>
          <div className="rl-row">
            <span>{newer ? `Newest build ${newer.versionString} (${newer.buildNumber}) · ${relativeTime(newer.uploadedAt, now)}` : "Nothing in progress"}</span>
            <Button size="sm" variant="secondary" onClick={() => setNewVersion(suggestedVersion(status))}>
              {newer ? `New version ${newer.versionString}` : "New version"}
            </Button>
          </div>
          {localRow}
        </Card>
      </>
    );
  }

  const sendBuild = builds.find((b) => b.id === selectedBuild);
  return (
    <ReleaseLayout toolbar={toolbar}>
      {content}
      {sendOpen && current && sendBuild && (
        <SendToReviewDialog
          versionString={current.versionString}
          build={sendBuild}
          initialReleaseType={current.releaseType}
          buildLink={links ? links.build(sendBuild.id) : null}
          onClose={() => setSendOpen(false)}
          onSubmit={submit}
        />
      )}
      {newVersion !== null && credential && (
        <NewAppleVersionDialog
          project={project}
          credentialId={credential}
          initialVersion={newVersion}
          firstVersion={!status?.live}
          onCreated={() => void refresh()}
          onClose={() => setNewVersion(null)}
        />
      )}
      {upload && credential && (
        <BuildUploadDialog
          project={project}
          store="apple"
          credentialId={credential}
          found={local.builds}
          initialPath={upload.path}
          onUploaded={() => {
            void refresh();
            local.refresh();
          }}
          onClose={() => setUpload(null)}
        />
      )}
    </ReleaseLayout>
  );
}
