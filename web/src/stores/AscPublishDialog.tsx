// Publishing an App Store listing: check the changes (pull, render, stage, plan), confirm, follow
// the job, undo or try again. Every attempt is a sync run, so a later opening can resume it.
import { useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import { failureMessage } from "../errors/failure";
import { FailedPanel } from "../kit/panelStates";
import type { EditorAsset, StoreListingRow, TargetDesigns } from "../backend/storeRecords";
import type { Artboard } from "../shared/design/schema";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { ImageIcon } from "../shared/ui/icons";
import { client as defaultCommands } from "../native/client";
import type { CommandOperations } from "../native/operations";
import type { AscPublishPlan, NativeJob, PublishArtifactInput, PublishLocaleInput, RemoteScreenshot } from "../native/types";
import type { UiProject } from "../store/uiStore";
import { uploadToStorage } from "../uploads/r2Uploads";
import { designServices, type DesignServices } from "./designServices";
import { effectiveListing, LISTING_FIELDS, listingIssues, trimmedListing } from "../shared/stores/listingRules";
import { changedTexts, sentTexts, trimmedTexts } from "../shared/stores/sentTexts";
import { PlanTextsRow } from "./planTextsRow";
import { classifyPublishFailure, defaultScreenshotMode, isImportedOnly, tooFewScreenshots, type ScreenshotMode } from "./publishRules";
import { selectionPublishable, untranslatedLocales, usePublishLocales } from "./publishLocales";
import { PlanChangeList, PlanChangeRow, PlanOperations } from "./publishPlanRows";
import { PublishErrorNotice, PublishFooter, PublishReadiness, PublishSections } from "./publishDialogParts";
import { PublishLocalePicker, ScreenshotModePicker } from "./publishChoices";
import { PublishJobView } from "./progressViews";
import { appleRunSummary, PublishCancelled, PublishJobState, usePublishJob, type PublishBusy } from "./publishJob";
import { appStoreLocaleName } from "../shared/stores/storeLocales";
import { stageScreenshot } from "./publishStaging";
import { storageFunctions, storeBackend } from "../shared/stores/storeBackend";

const STORE = "Apple";

export interface AscPublishDialogProps {
  project: UiProject;
  isInitialVersion?: boolean;
  commands?: CommandOperations;
  design?: DesignServices;
  assets?: readonly EditorAsset[];
  upload?: typeof uploadToStorage;
  onClose: () => void;
  onPublished: () => void;
  /** Every ending of the job the dialog follows (a restore, a failure after changes began), for the editor to read the store again. */
  onEnded?: (ended: NativeJob) => void;
}

export function AscPublishDialog({
  project,
  isInitialVersion,
  commands = defaultCommands,
  design = designServices,
  assets: givenAssets,
  upload = uploadToStorage,
  onClose,
  onPublished,
  onEnded,
}: AscPublishDialogProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
  // A failed read shows in the dialog, not in place of the Stores section.
  const reads = [
    useQueryState<StoreListingRow[]>(api.storeListings.byProject, { projectId }),
    useQueryState<TargetDesigns[]>(api.designs.listTargets, { projectId }),
    useQueryState<EditorAsset[]>(api.assets.listEditorAssets, givenAssets ? "skip" : { projectId }),
    useQueryState<{ activeVersion: { isFirstVersion: boolean } | null } | null>(api.projectWorkspace.get, isInitialVersion === undefined ? { projectId } : "skip"),
  ] as const;
  const rows = reads[0].data;
  const targetDesigns = reads[1].data;
  const queriedAssets = reads[2].data;
  const workspace = reads[3].data;
  const readFailure = reads.find((r) => r.error !== undefined);
  const assets = givenAssets ?? queriedAssets ?? [];
  const firstVersion = isInitialVersion ?? workspace?.activeVersion?.isFirstVersion ?? false;

  const designLocale = (project.document as { locale?: string } | null)?.locale ?? project.primaryLocale ?? "en-US";
  const { selected, setSelected, screenshotLocales, toggleLocale, toggleScreenshots } = usePublishLocales(sb, projectId, designLocale, () =>
    project.screenshotLocales ?? [designLocale],
  );
  const [chosenMode, setChosenMode] = useState<ScreenshotMode | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);
  const [pulledShots, setPulledShots] = useState<RemoteScreenshot[]>([]);
  const [plan, setPlan] = useState<AscPublishPlan | null>(null);
  const [uploads, setUploads] = useState<PublishArtifactInput[]>([]);
  const [busy, setBusy] = useState<PublishBusy>(null);
  const [error, setError] = useState<unknown>(null);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const cancelled = useRef(false);
  const discarded = useRef(new Set<string>());
  const resumedArtifacts = useRef<number | null>(null);
  const endedSummary = (ended: NativeJob) => {
    const staged = resumedArtifacts.current ?? uploads.length;
    return appleRunSummary(ended, staged > 0 ? ["staged"] : []);
  };
  const { job, setJob, run, setRun, pollError, updateRunQuietly, endCheckRun, retry, cancelJob, dropPlan } = usePublishJob({
    commands,
    sb,
    setBusy,
    setError,
    endedSummary,
    onPublished,
    onEnded,
  });

  // Drafts replace the first selection once they load.
  const draftsSeen = useRef(false);
  useEffect(() => {
    if (!rows || draftsSeen.current) return;
    draftsSeen.current = true;
    if (rows.length > 0) setSelected(rows.map((r) => r.locale));
  }, [rows, setSelected]);

  // Credential and resuming a running publish.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getAscProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        const offered = list.filter((c) => c.kind === "app_store_connect" && c.configured);
        setCredentialId(bound && offered.some((c) => c.id === bound) ? bound : (offered.at(-1)?.id ?? null));
      },
      (e) => live && setError(e),
    );
    void (async () => {
      try {
        const latest = await sb.latestRun(projectId, "publish");
        if (!live || !latest?.nativeJobId || latest.status === "completed" || latest.status === "cancelled" || discarded.current.has(latest._id)) return;
        const found = (await commands.listJobs()).find((j) => j.id === latest.nativeJobId);
        if (!live || !found) return;
        resumedArtifacts.current = (await sb.artifactsForRun(latest._id)).length;
        setRun(latest._id);
        setJob(found);
      } catch (e) {
        if (live) setError(e);
      }
    })();
    return () => {
      live = false;
    };
  }, [commands, sb, projectId, setRun, setJob]);

  // Derived values.
  const drafts = useMemo(() => new Map((rows ?? []).map((r) => [r.locale, r])), [rows]);
  const available = [...new Set([designLocale, ...drafts.keys()])].filter((code) => drafts.has(code));
  const targets = useMemo(
    () =>
      design.storeTargets("apple").map((target) => {
        const designRow = targetDesigns?.find((d) => d.target === target.id)?.designs[0];
        const artboards = (designRow?.artboards ?? []).filter((a) => !a.document.excluded);
        return { target, designLocale: designRow?.locale ?? designLocale, artboards };
      }),
    [design, targetDesigns, designLocale],
  );
  const designed = targets.reduce((n, t) => n + t.artboards.length, 0);
  const importedOnly = isImportedOnly(targets.flatMap((t) => t.artboards.map((a) => ({ revision: a.revision, documentId: a.document.id }))));
  const mode = chosenMode ?? defaultScreenshotMode(designed, importedOnly);
  const tooFew = tooFewScreenshots(
    "App Store",
    targets.map((t) => ({ label: t.target.label, count: t.artboards.length, minScreenshots: t.target.minScreenshots })),
  );
  const designRowLive = drafts.get(designLocale)?.remoteSnapshotV2;
  const live = designRowLive ? designRowLive.screenshots.length : undefined;
  const listings = selected.filter((code) => drafts.has(code)).map((code) => effectiveListing(drafts.get(code)!.draftV2, firstVersion));
  // Before "Check changes" the texts are compared with the last pull, as the plan will compare them.
  const changedLanguages = listings.filter((l) => changedTexts(trimmedTexts(l, LISTING_FIELDS), drafts.get(l.locale)?.remoteSnapshotV2?.listing, LISTING_FIELDS).length > 0).length;
  const issues = [
    ...(mode === "replace" && tooFew ? [tooFew] : []),
    ...listings.flatMap((l) => listingIssues(l).map((i) => `${l.locale}: ${i.message}`)),
  ];
  const loaded = rows !== undefined && targetDesigns !== undefined;
  const ready =
    loaded &&
    Boolean(project.ascAppId && project.ascVersionId) &&
    Boolean(credentialId) &&
    !(mode === "replace" && tooFew) &&
    selectionPublishable(selected, drafts, issues);
  const readinessSummary =
    mode === "keep" ? "Texts only" : targets.filter((t) => t.artboards.length > 0).map((t) => `${t.artboards.length} ${t.target.label}`).join(" · ");
  const untranslated = untranslatedLocales(design, targets, selected, designLocale, screenshotLocales);

  // "Check changes": pull, run, render, stage, register, plan.
  const checkChanges = async () => {
    if (!credentialId || !project.ascAppId || !project.ascVersionId) return;
    setBusy("prepare");
    setError(null);
    cancelled.current = false;
    setStatusText("Reading App Store");
    let runId: string | null = null;
    try {
      const pulled = await commands.pullAscProject({ credentialId, appId: project.ascAppId, versionId: project.ascVersionId });
      setPulledShots(pulled.screenshots);
      const { conflicted } = await sb.applyPull({
        projectId,
        fingerprint: pulled.fingerprint,
        pulledAt: pulled.pulledAt,
        localizations: pulled.localizations.map((l) => ({
          listing: l.listing,
          ...(l.appInfoLocalizationId !== undefined ? { appInfoLocalizationId: l.appInfoLocalizationId } : {}),
          versionLocalizationId: l.versionLocalizationId,
          screenshots: pulled.screenshots
            .filter((s) => s.locale === l.listing.locale)
            .map((s) => ({
              id: s.id,
              locale: s.locale,
              displayType: s.displayType,
              fileName: s.fileName,
              width: s.width,
              height: s.height,
              ...(s.checksum !== undefined ? { checksum: s.checksum } : {}),
              order: s.order,
            })),
        })),
      });
      if (conflicted.length > 0) {
        throw new Error(`${conflicted.join(", ")} changed in App Store Connect as well as here. Resolve it in the Stores tab before publishing.`);
      }
      // The drafts as this pull merged them, sent against what it found: a text App Store Connect
      // changed meanwhile is no change of the user's, and an unchanged one plans nothing.
      const merged = new Map((await sb.storeListings(projectId)).map((r) => [r.locale, r]));
      const pulledListing = (locale: string) => pulled.localizations.find((l) => l.listing.locale === locale)?.listing;
      runId = await sb.createRun({ projectId, kind: "publish", provider: "apple", remoteFingerprint: pulled.fingerprint });
      setRun(runId);
      await sb.updateRun({
        syncRunId: runId,
        status: "running",
        summary: mode === "replace" ? "Rendering and validating App Store screenshots" : "Checking the listing texts",
      });
      const artifacts = mode === "replace" ? await renderArtifacts(runId) : [];
      if (cancelled.current) throw new PublishCancelled();
      setStatusText("Checking");
      const locales: PublishLocaleInput[] = selected
        .flatMap((code) => {
          const row = merged.get(code);
          return row ? [effectiveListing(row.draftV2, firstVersion)] : [];
        })
        .filter((l) => listingIssues(l).length === 0)
        .map((l) => {
          const row = merged.get(l.locale);
          return {
            listing: sentTexts(trimmedListing(l), pulledListing(l.locale), LISTING_FIELDS),
            ...(row?.ascAppInfoLocalizationId ? { appInfoLocalizationId: row.ascAppInfoLocalizationId } : {}),
            ...(row?.ascVersionLocalizationId ? { versionLocalizationId: row.ascVersionLocalizationId } : {}),
          };
        });
      const made = await commands.planAscPublish({
        projectId,
        credentialId,
        appId: project.ascAppId,
        versionId: project.ascVersionId,
        expectedRemoteFingerprint: pulled.fingerprint,
        locales,
        artifacts,
      });
      const kept = new Set(made.keptScreenshotSets ?? []);
      setUploads(artifacts.filter((a) => !kept.has(`${a.locale}/${a.displayType}`)));
      setPlan(made);
      await sb.updateRun({ syncRunId: runId, status: "waiting", summary: "Publish plan ready for confirmation" });
    } catch (e) {
      await endCheckRun(e, runId);
    } finally {
      setBusy(null);
      setStatusText(null);
    }
  };

  const renderArtifacts = async (runId: string): Promise<PublishArtifactInput[]> => {
    const entries = targets.flatMap(({ target, artboards, designLocale: own }) =>
      selected.flatMap((locale) => {
        const docs = artboards.map((a) => a.document as unknown as Artboard);
        const taken = locale === own || (screenshotLocales.includes(locale) && design.hasLocaleContent(docs, locale, own));
        return taken ? docs.map((doc, index) => ({ target, locale, index, artboard: design.localize(doc, locale, own) })) : [];
      }),
    );
    const urls = Object.fromEntries(assets.filter((a) => a.url).map((a) => [a._id, a.url!]));
    const sourceAssets = assets.filter((a) => a.url).map((a) => ({ assetId: a._id, url: a.url! }));
    const out: PublishArtifactInput[] = [];
    for (const [k, { target, locale, index, artboard }] of entries.entries()) {
      if (cancelled.current) throw new PublishCancelled();
      setStatusText(`Rendering ${k + 1}/${entries.length}`);
      const staged = await stageScreenshot({
        design,
        upload,
        storage: storageFunctions(backend),
        backend: sb,
        projectId,
        projectName: project.name,
        runId,
        target,
        locale,
        index,
        artboard,
        urls,
        sourceAssets,
      });
      out.push({ ...staged, displayType: target.slot });
    }
    return out;
  };

  const checkAgain = () => {
    setPlan(null);
    setConfirmed(false);
    setError(null);
    void checkChanges();
  };

  const publish = async () => {
    if (!plan) return;
    setBusy("execute");
    setError(null);
    try {
      const started = await commands.executeAscPublish(plan.id);
      setJob(started);
      if (run) await sb.updateRun({ syncRunId: run, status: "running", nativeJobId: started.id, summary: "Native App Store publish job started" });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  // Undo when the job can restore what Apple had; the run's update reports its own failure here.
  const undo = () =>
    retry(job?.recoveryAvailable ? "Restoring the previous App Store state" : "Retrying App Store publish", (args) => sb.updateRun(args));

  const tryAgain = () => {
    if (run) {
      discarded.current.add(run);
      void updateRunQuietly({ syncRunId: run, status: "cancelled", summary: "Failed publish attempt discarded" });
    }
    setJob(null);
    setPlan(null);
    setUploads([]);
    setRun(null);
    setError(null);
    setConfirmed(false);
    resumedArtifacts.current = null;
  };

  const close = () => {
    cancelled.current = true;
    dropPlan(plan);
    onClose();
  };

  const names = appStoreLocaleName;

  let content;
  let footer;
  if (!job && readFailure) {
    content = <FailedPanel title="The publish details could not load" message={failureMessage(readFailure.error)} onRetry={() => reads.forEach((r) => r.error !== undefined && r.retry())} />;
    footer = null;
  } else if (job) {
    content = <JobView job={job} sendsScreenshots={mode === "replace"} pollError={pollError} busy={busy} onUndo={() => void undo()} onTryAgain={tryAgain} onClose={close} onCancel={() => void cancelJob()} />;
    footer = null;
  } else {
    content = (
      <PublishSections>
        <PublishReadiness loading={!loaded} ready={ready} summary={readinessSummary} issues={issues} />
        <ScreenshotModePicker store="Apple" live={live} designed={designed} mode={mode} onChange={setChosenMode} tooFew={tooFew} />
        <PublishLocalePicker
          locales={available}
          selected={selected}
          names={names}
          onToggle={toggleLocale}
          replacing={mode === "replace"}
          primary={designLocale}
          screenshotLocales={screenshotLocales}
          onToggleScreenshots={toggleScreenshots}
          imageNoun="screenshots"
          untranslated={untranslated}
        />
        <section className="st-publish-section" aria-label="Changes">
          <h3>Changes</h3>
          {plan === null ? (
            <PlanChangeList>
              <PlanTextsRow changedLanguages={changedLanguages} />
              {mode === "replace" ? (
                <>
                  <PlanChangeRow icon={<ImageIcon />} title="Back up current screenshots" />
                  <PlanChangeRow icon={<ImageIcon />} title="Upload new screenshots" detail={`${designed} designed`} destructive />
                </>
              ) : (
                <PlanChangeRow icon={<ImageIcon />} title="Keep current screenshots" detail="Unchanged" />
              )}
            </PlanChangeList>
          ) : (
            <PlanOperations plan={plan} remote="App Store Connect" />
          )}
        </section>
        {plan && plan.operations.length > 0 && (
          <Preview
            current={pulledShots}
            uploads={uploads}
            names={names}
            device={(slot) => design.storeTargets("apple").find((t) => t.slot === slot)?.label ?? slot}
          />
        )}
        {error !== null && (
          <PublishErrorNotice error={error} store="The App Store" rechecking={busy === "prepare"} onRecheck={checkAgain} onDismiss={() => setError(null)} />
        )}
      </PublishSections>
    );
    footer = (
      <PublishFooter
        plan={plan}
        confirmed={confirmed}
        onConfirmed={setConfirmed}
        busy={busy}
        statusText={statusText}
        ready={ready && selected.length > 0}
        onCancel={close}
        onCheck={() => void checkChanges()}
        onPublish={() => void publish()}
      />
    );
  }

  return (
    <Dialog title="Publish to Apple" size="lg" onClose={close} dismissable={busy !== "execute"} footer={footer ?? undefined}>
      {content}
    </Dialog>
  );
}

function JobView({
  job,
  sendsScreenshots,
  pollError,
  busy,
  onUndo,
  onTryAgain,
  onClose,
  onCancel,
}: {
  job: NativeJob;
  sendsScreenshots: boolean;
  pollError: string | null;
  busy: string | null;
  onUndo: () => void;
  onTryAgain: () => void;
  onClose: () => void;
  onCancel: () => void;
}) {
  const error = job.error ?? pollError ?? undefined;
  if (job.status === "cancelled" && job.phase === "rolling_back") {
    return (
      <PublishJobView
        state="done"
        title="Apple data restored"
        detail="The previous Apple data was restored. Your edits are still saved."
        progress={job.progress}
        error={error}
        actions={<Button onClick={onTryAgain}>Back</Button>}
      />
    );
  }
  if (job.status !== "failed") return <PublishJobState job={job} pollError={pollError} remote="Apple" sendsScreenshots={sendsScreenshots} onClose={onClose} onCancel={onCancel} />;
  const failure = classifyPublishFailure(job.error ?? "", STORE);
  const canUndo = failure.recoverable && job.recoveryAvailable && job.retryCount === 0;
  return (
    <PublishJobView
      state="failed"
      title={failure.headline}
      detail={failure.advice}
      progress={job.progress}
      error={error}
      actions={
        <>
          {canUndo && (
            <Button variant="secondary" loading={busy === "retry"} disabled={busy !== null} tooltip="Put Apple back to how it was before this publish. Your designs stay." onClick={onUndo}>
              Undo on Apple
            </Button>
          )}
          {/* The focus goes to the safe action: a reflex Enter must not undo on Apple. */}
          <Button autoFocus disabled={busy !== null} tooltip="Back to the changes to publish again. Apple keeps what was already sent." onClick={onTryAgain}>
            Try again
          </Button>
        </>
      }
    />
  );
}

const APPLE_IMAGE = /(\d+)x(\d+)bb\.png$/;

/** A smaller picture of an App Store image address, 256 pixels high. */
function thumbnail(url: string): string | null {
  const match = APPLE_IMAGE.exec(url);
  if (!match) return null;
  const width = Math.round((Number(match[1]) / Number(match[2])) * 256);
  return url.replace(APPLE_IMAGE, `${width}x256bb.png`);
}

function Preview({
  current,
  uploads,
  names,
  device,
}: {
  current: readonly RemoteScreenshot[];
  uploads: readonly PublishArtifactInput[];
  names: (code: string) => string;
  device: (slot: string) => string;
}) {
  const replaced = new Set(uploads.map((u) => `${u.locale}/${u.displayType}`));
  const groups = new Map<string, { device: string; locale: string; count: number; kind: "new" | "kept" }>();
  for (const u of uploads) {
    const key = `new:${u.displayType}/${u.locale}`;
    const g = groups.get(key) ?? { device: u.displayType, locale: u.locale, count: 0, kind: "new" as const };
    g.count++;
    groups.set(key, g);
  }
  for (const s of current) {
    if (replaced.has(`${s.locale}/${s.displayType}`)) continue;
    const key = `kept:${s.displayType}/${s.locale}`;
    const g = groups.get(key) ?? { device: s.displayType, locale: s.locale, count: 0, kind: "kept" as const };
    g.count++;
    groups.set(key, g);
  }
  const pictures = current.map((s) => thumbnail(s.downloadUrl)).filter((u): u is string => u !== null).slice(0, 10);
  const anyKept = [...groups.values()].some((g) => g.kind === "kept");
  return (
    <section className="st-publish-section st-preview" aria-label="Preview">
      <h3>Preview</h3>
      <div className="st-preview-columns">
        <div>
          <h4>Apple now</h4>
          {pictures.length > 0 ? (
            <div className="st-preview-images">
              {pictures.map((src) => (
                <img key={src} src={src} alt="" height={128} />
              ))}
            </div>
          ) : (
            <p className="st-hint">{current.length > 0 ? `${current.length} screenshots` : "None"}</p>
          )}
        </div>
        <div>
          <h4>After publishing</h4>
          <ul className="st-preview-groups">
            {[...groups.values()].map((g) => (
              <li key={`${g.kind}:${g.device}/${g.locale}`} className={g.kind === "kept" ? "is-dimmed" : undefined}>
                {device(g.device)} · {names(g.locale)} · {g.count} {g.kind}
              </li>
            ))}
          </ul>
          {anyKept && <p className="st-hint">Dimmed rows are devices this publish does not cover. Apple keeps them.</p>}
        </div>
      </div>
    </section>
  );
}
