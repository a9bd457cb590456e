// Publishing a Google Play listing: check the changes (pull, render, stage, plan), confirm, follow
// the job and try again. Every attempt is a sync run, so a later opening finds a running job again.
import { playImageLabel, playOperationTitle } from "./playImageLabels";
import { useEffect, useMemo, useRef, useState } from "react";
import { api } from "../../backend/api";
import { useBackend } from "../../backend/hooks";
import { useQueryState } from "../../backend/queryState";
import { failureMessage } from "../../errors/failure";
import { FailedPanel } from "../../kit/panelStates";
import type { EditorAsset, PlayFeatureGraphic, PlayListingRow, TargetDesigns } from "../../backend/storeRecords";
import type { Artboard } from "../../shared/design/schema";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { ImageIcon } from "../../shared/ui/icons";
import { Button } from "../../kit/Button";
import { Dialog } from "../../kit/Dialog";
import { client as defaultCommands } from "../../native/client";
import type { CommandOperations } from "../../native/operations";
import type { NativeJob, PlayPublishArtifactInput, PlayPublishPlan } from "../../native/types";
import { chooseCredential } from "../../shared/stores/useStoreCredential";
import type { UiProject } from "../../store/uiStore";
import { designServices, type DesignServices } from "../designServices";
import { designSourceHash } from "../publishHashes";
import {
  classifyPublishFailure,
  defaultScreenshotMode,
  isImportedOnly,
  TEXTS_AND_SCREENSHOTS_PUBLISHED,
  TEXTS_PUBLISHED,
  tooFewScreenshots,
  type ScreenshotMode,
} from "../publishRules";
import { selectionPublishable, untranslatedLocales, usePublishLocales } from "../publishLocales";
import { PlanChangeList, PlanChangeRow, PlanOperations } from "../publishPlanRows";
import { PublishErrorNotice, PublishFooter, PublishReadiness, PublishSections } from "../publishDialogParts";
import { PublishLocalePicker, ScreenshotModePicker } from "../publishChoices";
import { PublishJobView } from "../progressViews";
import { PublishCancelled, PublishJobState, usePublishJob, type PublishBusy } from "../publishJob";
import { languages, PlanTextsRow } from "../planTextsRow";
import { stageScreenshot } from "../publishStaging";
import { storageFunctions, storeBackend } from "../../shared/stores/storeBackend";
import { playLocaleName, toPlayLocale } from "../../shared/stores/storeLocales";
import { uploadToStorage } from "../../uploads/r2Uploads";
import { playListingIssues, publishedChanges, publishedPlayListing } from "../../shared/stores/playListingRules";

const STORE = "Google Play";
const FEATURE_GRAPHIC = "featureGraphic";
const NO_ASSETS: EditorAsset[] = [];

export interface PlayPublishDialogProps {
  project: UiProject;
  commands?: CommandOperations;
  design?: DesignServices;
  upload?: typeof uploadToStorage;
  onClose: () => void;
  onPublished: () => void;
}

const asPlayCode = (code: string) => toPlayLocale(code) ?? code;

/** The summary of an ended job's run: screenshots count only when an image other than a feature graphic went along. */
export function endedRunSummary(status: string, imageTypes: readonly string[]): string {
  if (status !== "completed") return `Publish ${status}`;
  return imageTypes.some((t) => t !== FEATURE_GRAPHIC && t !== "PLAY_FEATURE_GRAPHIC") ? TEXTS_AND_SCREENSHOTS_PUBLISHED : TEXTS_PUBLISHED;
}

export function PlayPublishDialog({ project, commands = defaultCommands, design = designServices, upload = uploadToStorage, onClose, onPublished }: PlayPublishDialogProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
  const packageName = project.playPackageName;
  // A failed read shows in the dialog, not in place of the Stores section.
  const reads = [
    useQueryState<PlayListingRow[]>(api.playListings.byProject, { projectId }),
    useQueryState<TargetDesigns[]>(api.designs.listTargets, { projectId }),
    useQueryState<EditorAsset[]>(api.assets.listEditorAssets, { projectId }),
    useQueryState<PlayFeatureGraphic[]>(api.assets.playFeatureGraphics, { projectId }),
  ] as const;
  const rows = reads[0].data;
  const targetDesigns = reads[1].data;
  const assets = reads[2].data ?? NO_ASSETS;
  const graphics = reads[3].data;
  const readFailure = reads.find((r) => r.error !== undefined);

  const primary = asPlayCode((project.document as { locale?: string } | null)?.locale ?? project.primaryLocale ?? "en-US");
  const { selected, setSelected, screenshotLocales, toggleLocale, toggleScreenshots } = usePublishLocales(sb, projectId, primary, () => {
    const own = (project.screenshotLocales ?? []).map(asPlayCode);
    return own.length > 0 ? own : [primary];
  });
  const [chosenMode, setChosenMode] = useState<ScreenshotMode | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);
  const [plan, setPlan] = useState<PlayPublishPlan | null>(null);
  const [uploads, setUploads] = useState<PlayPublishArtifactInput[]>([]);
  const [busy, setBusy] = useState<PublishBusy>(null);
  const [error, setError] = useState<unknown>(null);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const cancelled = useRef(false);
  // The run's summary counts the images this attempt sent; a resumed job reads its staged artifacts.
  const endedSummary = async (ended: NativeJob, runId: string) => {
    const types = uploads.length > 0 ? uploads.map((u) => u.imageType) : (await sb.artifactsForRun(runId).catch(() => [])).map((a) => a.displayType);
    return endedRunSummary(ended.status, types);
  };
  const { job, setJob, run, setRun, pollError, updateRunQuietly, endCheckRun, retry, cancelJob, dropPlan } = usePublishJob({
    commands,
    sb,
    setBusy,
    setError,
    endedSummary,
    onPublished,
  });

  // The first stored rows choose the languages whose drafts pass the checks.
  const rowsSeen = useRef(false);
  useEffect(() => {
    if (!rows || rows.length === 0 || rowsSeen.current) return;
    rowsSeen.current = true;
    const passing = rows.filter((r) => playListingIssues(r.draft).length === 0).map((r) => r.locale);
    setSelected(passing.length > 0 ? passing : [primary]);
  }, [rows, primary, setSelected]);

  // Credential, and a running publish of this project found again.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getPlayProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        setCredentialId(chooseCredential(list, bound, "google_play").chosen);
      },
      (e) => live && setError(e),
    );
    void (async () => {
      try {
        const latest = await sb.latestRun(projectId, "publish");
        if (!live || !latest?.nativeJobId || latest.status === "completed" || latest.status === "cancelled") return;
        const found = (await commands.listJobs()).find((j) => j.id === latest.nativeJobId);
        if (!live || !found || found.type !== "play_publish") return;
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
  const available = [...new Set([primary, ...drafts.keys()])].filter((code) => drafts.has(code));
  const targets = useMemo(
    () =>
      design
        .storeTargets("play")
        .filter((t) => t.id !== "play-feature-graphic")
        .map((target) => {
          const designRow = targetDesigns?.find((d) => d.target === target.id)?.designs[0];
          const artboards = (designRow?.artboards ?? []).filter((a) => !a.document.excluded);
          return { target, designLocale: asPlayCode(designRow?.locale ?? primary), artboards };
        }),
    [design, targetDesigns, primary],
  );
  const designed = targets.reduce((n, t) => n + t.artboards.length, 0);
  const importedOnly = isImportedOnly(targets.flatMap((t) => t.artboards.map((a) => ({ revision: a.revision, documentId: a.document.id }))));
  const mode = chosenMode ?? defaultScreenshotMode(designed, importedOnly);
  const tooFew = tooFewScreenshots(
    STORE,
    targets.map((t) => ({ label: t.target.label, count: t.artboards.length, minScreenshots: t.target.minScreenshots })),
  );
  const primaryImages = drafts.get(primary)?.remoteSnapshot?.images as { imageType?: string }[] | undefined;
  const live = primaryImages ? primaryImages.filter((i) => i.imageType !== FEATURE_GRAPHIC).length : undefined;
  const listings = selected.filter((code) => drafts.has(code)).map((code) => drafts.get(code)!.draft);
  // Before "Check changes" the texts are compared with the last pull, as the plan will compare them.
  const changedLanguages = listings.filter((l) => publishedChanges(l, drafts.get(l.locale)?.remoteSnapshot?.listing).length > 0).length;
  const sentGraphics = (graphics ?? []).filter((g) => selected.includes(g.locale) && g.url && g.origin !== "play");
  const issues = [
    ...(mode === "replace" && tooFew ? [tooFew] : []),
    ...listings.flatMap((l) => playListingIssues(l).map((i) => `${l.locale}: ${i.message}`)),
  ];
  const loaded = rows !== undefined && targetDesigns !== undefined;
  const ready =
    loaded &&
    Boolean(packageName) &&
    Boolean(credentialId) &&
    !(mode === "replace" && tooFew) &&
    selectionPublishable(selected, drafts, issues);
  const graphicNote = sentGraphics.length > 0 ? " · Feature graphic" : "";
  const readinessSummary =
    (mode === "keep"
      ? sentGraphics.length > 0
        ? "Texts"
        : "Texts only"
      : targets
          .filter((t) => t.artboards.length > 0)
          .map((t) => `${t.artboards.length} ${t.target.label}`)
          .join(" · ")) + graphicNote;
  const untranslated = untranslatedLocales(design, targets, selected, primary, screenshotLocales);

  // "Check changes": pull, run, render, stage, register, plan.
  const checkChanges = async () => {
    if (!credentialId || !packageName) return;
    setBusy("prepare");
    setError(null);
    cancelled.current = false;
    setStatusText("Reading Google Play");
    let runId: string | null = null;
    try {
      const pulled = await commands.pullPlayProject({ credentialId, packageName });
      const { conflicted } = await sb.applyPlayPull({
        projectId,
        fingerprint: pulled.fingerprint,
        pulledAt: pulled.pulledAt,
        localizations: pulled.localizations.map((l) => ({
          listing: l.listing,
          images: pulled.images
            .filter((i) => i.locale === l.listing.locale)
            .map((i) => ({ id: i.id, locale: i.locale, imageType: i.imageType, ...(i.sha256 !== undefined ? { sha256: i.sha256 } : {}), order: i.order })),
        })),
      });
      if (conflicted.length > 0) {
        throw new Error(`${conflicted.join(", ")} changed in Google Play as well as here. Resolve it in the Stores tab before publishing.`);
      }
      // The drafts as this pull merged them, sent against what it found: a text Google Play
      // changed meanwhile is no change of the user's, and an unchanged one plans nothing.
      const merged = new Map((await sb.playListings(projectId)).map((r) => [r.locale, r.draft]));
      const pulledListing = (locale: string) => pulled.localizations.find((l) => l.listing.locale === locale)?.listing;
      const sent = selected.flatMap((code) => {
        const draft = merged.get(code);
        return draft ? [publishedPlayListing(draft, pulledListing(code))] : [];
      });
      runId = await sb.createRun({ projectId, kind: "publish", provider: "google_play", remoteFingerprint: pulled.fingerprint });
      setRun(runId);
      await sb.updateRun({
        syncRunId: runId,
        status: "running",
        summary: mode === "replace" ? "Rendering and validating Google Play screenshots" : "Checking the listing texts",
      });
      const screenshots = mode === "replace" ? await renderArtifacts(runId) : [];
      if (cancelled.current) throw new PublishCancelled();
      const artifacts = [...screenshots, ...(await featureGraphicArtifacts())];
      setStatusText("Checking");
      const made = await commands.planPlayPublish({
        projectId,
        credentialId,
        packageName,
        expectedRemoteFingerprint: pulled.fingerprint,
        locales: sent,
        artifacts,
      });
      const kept = new Set(made.keptImageSets ?? []);
      setUploads(artifacts.filter((a) => !kept.has(`${a.locale}/${a.imageType}`)));
      setPlan(made);
      await sb.updateRun({ syncRunId: runId, status: "waiting", summary: "Publish plan ready for confirmation" });
    } catch (e) {
      await endCheckRun(e, runId);
    } finally {
      setBusy(null);
      setStatusText(null);
    }
  };

  const sourceAssets = () => assets.filter((a) => a.url).map((a) => ({ assetId: a._id, url: a.url! }));

  const featureGraphicArtifacts = async (): Promise<PlayPublishArtifactInput[]> =>
    Promise.all(
      selected.flatMap((locale) => {
        const graphic = sentGraphics.find((g) => g.locale === locale);
        if (!graphic?.url) return [];
        const url = graphic.url;
        return [
          (async () => ({
            locale,
            url,
            fileName: graphic.fileName ?? `feature-graphic-${locale}.png`,
            checksum: "",
            order: 0,
            imageType: FEATURE_GRAPHIC,
            width: graphic.width ?? 1024,
            height: graphic.height ?? 500,
            sourceHash: await designSourceHash({ slot: FEATURE_GRAPHIC, locale, artboard: url, assets: [] }),
          }))(),
        ];
      }),
    );

  const renderArtifacts = async (runId: string): Promise<PlayPublishArtifactInput[]> => {
    const urls = Object.fromEntries(assets.filter((a) => a.url).map((a) => [a._id, a.url!]));
    const out: PlayPublishArtifactInput[] = [];
    for (const { target, artboards, designLocale: own } of targets) {
      const docs = artboards.map((a) => a.document as unknown as Artboard);
      for (const locale of selected) {
        const taken = locale === own || (screenshotLocales.includes(locale) && design.hasLocaleContent(docs, locale, own));
        if (!taken || docs.length === 0) continue;
        if (docs.length > target.maxScreenshots) {
          throw new Error(`${locale} has more than ${target.maxScreenshots} ${target.label} screenshots. Google Play allows at most ${target.maxScreenshots}.`);
        }
        for (const [index, doc] of docs.entries()) {
          if (cancelled.current) throw new PublishCancelled();
          setStatusText(`Rendering ${target.label} ${index + 1}/${docs.length}`);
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
            artboard: design.localize(doc, locale, own),
            urls,
            sourceAssets: sourceAssets(),
          });
          out.push({ ...staged, imageType: target.slot });
        }
      }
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
      const started = await commands.executePlayPublish(plan.id);
      setJob(started);
      if (run) await updateRunQuietly({ syncRunId: run, status: "running", nativeJobId: started.id, summary: "Native Google Play publish job started" });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  const close = () => {
    cancelled.current = true;
    dropPlan(plan);
    onClose();
  };

  let content;
  let footer = null;
  if (!job && readFailure) {
    content = <FailedPanel title="The publish details could not load" message={failureMessage(readFailure.error)} onRetry={() => reads.forEach((r) => r.error !== undefined && r.retry())} />;
  } else if (job) {
    content = (
      <>
        <PlayJobView job={job} pollError={pollError} busy={busy} onRetry={() => void retry("Retrying Google Play publish")} onClose={onClose} onCancel={() => void cancelJob()} />
        {error !== null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      </>
    );
  } else {
    content = (
      <PublishSections>
        <PublishReadiness loading={!loaded} ready={ready} summary={readinessSummary} issues={issues} />
        <ScreenshotModePicker store={STORE} live={live} designed={designed} mode={mode} onChange={setChosenMode} tooFew={tooFew} />
        <PublishLocalePicker
          locales={available}
          selected={selected}
          names={playLocaleName}
          onToggle={toggleLocale}
          replacing={mode === "replace"}
          primary={primary}
          screenshotLocales={screenshotLocales}
          onToggleScreenshots={toggleScreenshots}
          imageNoun="graphics"
          untranslatedNoun="screenshots"
          untranslated={untranslated}
        />
        <section className="st-publish-section" aria-label="Changes">
          <h3>Changes</h3>
          <p className="st-hint">Nothing goes live until everything is sent. A failed publish changes nothing.</p>
          {plan === null ? (
            <PlanChangeList>
              <PlanTextsRow changedLanguages={changedLanguages} />
              {mode === "replace" ? (
                <PlanChangeRow icon={<ImageIcon />} title="Upload new screenshots" detail={`${designed} designed`} destructive />
              ) : (
                <PlanChangeRow icon={<ImageIcon />} title="Keep current screenshots" detail="Unchanged" />
              )}
              {sentGraphics.length > 0 && <PlanChangeRow icon={<ImageIcon />} title="Replace feature graphic" detail={languages(sentGraphics.length)} destructive />}
            </PlanChangeList>
          ) : (
            <PlanOperations plan={plan} remote="Google Play" title={playOperationTitle} />
          )}
        </section>
        {plan && plan.operations.length > 0 && uploads.length > 0 && <ArtifactPreview artifacts={uploads} />}
        {error !== null && <PublishErrorNotice error={error} store={STORE} rechecking={busy === "prepare"} onRecheck={checkAgain} onDismiss={() => setError(null)} />}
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
    <Dialog title="Publish to Google Play" size="lg" onClose={close} dismissable={busy !== "execute"} footer={footer ?? undefined}>
      {content}
    </Dialog>
  );
}

function PlayJobView({
  job,
  pollError,
  busy,
  onRetry,
  onClose,
  onCancel,
}: {
  job: NativeJob;
  pollError: string | null;
  busy: string | null;
  onRetry: () => void;
  onClose: () => void;
  onCancel: () => void;
}) {
  if (job.status !== "failed") return <PublishJobState job={job} pollError={pollError} remote="Google Play" onClose={onClose} onCancel={onCancel} />;
  const failure = classifyPublishFailure(job.error ?? "", STORE);
  return (
    <PublishJobView
      state="failed"
      title={failure.headline}
      detail={failure.advice}
      progress={job.progress}
      error={job.error ?? pollError ?? undefined}
      actions={
        <Button loading={busy === "retry"} disabled={busy !== null} onClick={onRetry}>
          Try again
        </Button>
      }
    />
  );
}

/** The first ten images the plan uploads; feature graphics are drawn smaller. */
function ArtifactPreview({ artifacts }: { artifacts: readonly PlayPublishArtifactInput[] }) {
  return (
    <section className="st-publish-section st-preview" aria-label="Preview">
      <h3>Preview</h3>
      <div className="st-preview-images">
        {artifacts.slice(0, 10).map((a) => {
          const label = `${playImageLabel(a.imageType)} ${a.order + 1}`;
          return (
            <figure key={`${a.locale}/${a.imageType}/${a.order}`} className="st-preview-figure">
              <img src={a.url} alt={label} height={a.imageType === FEATURE_GRAPHIC ? 64 : 128} />
              <figcaption>{label}</figcaption>
            </figure>
          );
        })}
      </div>
    </section>
  );
}
