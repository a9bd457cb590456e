// The Google Play listing editor: drafts per language with autosave, checks and conflicts,
// languages with translation, AI texts, and the history of the project's store runs.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../../backend/api";
import { useBackend, useQuery } from "../../backend/hooks";
import { useQueryState } from "../../backend/queryState";
import type { EditorAsset, PlayFeatureGraphic, PlayListingLocale, PlayListingRow, SyncRun, TargetDesigns } from "../../backend/storeRecords";
import { openScreenshotsMode } from "../../shared/design/rememberedModes";
import { GooglePlayPreviewDialog } from "../../creatives/public";
import { failureMessage } from "../../errors/failure";
import { openExternal } from "../../errors/openExternal";
import { TranslateDialog } from "../../shared/ui/TranslateDialog";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import { Button } from "../../kit/Button";
import { ContextMenu } from "../../kit/ContextMenu";
import { FailedPanel } from "../../kit/panelStates";
import { Notice } from "../../kit/status";
import { StoreAppChip } from "../StoreAppChip";
import { client as defaultCommands } from "../../native/client";
import type { CommandOperations } from "../../native/operations";
import { chooseCredential } from "../../shared/stores/useStoreCredential";
import type { CredentialSummary, PlayAppSummary } from "../../native/types";
import { uiStore, type UiProject } from "../../store/uiStore";
import { playConsoleLinks } from "../../shared/stores/consoleLinks";
import { ConnectLayout, EditorLayout, ListingFormHead, ListingSkeleton, MessageNotice, MoreButton, ToolbarLayout } from "../ListingLayout";
import { copyDesignInto, importableShots, importStoreShots } from "../designCopies";
import { designServices, type DesignServices } from "../designServices";
import { addDeviceTarget, ChangesPanel, ChecksPanel, CounterField, CounterTextArea, designDeviceRows, HistoryPanel, LanguageSidebar, ScreenshotsPanel, unloadedStatus } from "../listingPieces";
import { lastPublishedAt, publishErrorText, publishPhaseLabel } from "../publishRules";
import { ProjectJobsList } from "../../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../../shared/jobs/projectJobs";
import { useProjectJobs } from "../../shared/jobs/useProjectJobs";
import { storageFunctions, storeBackend } from "../../shared/stores/storeBackend";
import { measureWithImageElement } from "../../shared/media/uploadRules";
import { uploadToStorage } from "../../uploads/r2Uploads";
import { FeatureGraphicPanel, uploadFeatureGraphic, type ImageMeasurer } from "./FeatureGraphicPanel";
import { ADD_PLAY_KEY_FIRST, PlayConnectDialog } from "./PlayConnectDialog";
import { designPreviewRenderer, previewImages } from "./playPreview";
import { endedRunSummary, PlayPublishDialog } from "./PlayPublishDialog";
import { publishRunEnding } from "../publishJob";
import { playDisplayType, pullPlayListing } from "./playPull";
import { playLocaleName, playLocaleTable, toPlayLocale, toPlayLocales } from "../../shared/stores/storeLocales";
import {
  changedFields,
  fieldMessage,
  GENERATE_LIMITS_ERROR,
  generatedPlayCopy,
  isSavablePlayDraft,
  newPlayListing,
  PLAY_FIELD_NAMES,
  playGuidance,
  playListingIssues,
  playLocaleStatus,
  TRANSLATED_FIELDS,
  withAddedLocale,
  type PlayField,
} from "../../shared/stores/playListingRules";

export const AUTOSAVE_DELAY_MS = 700;

type Activity = "save" | "ai" | "binding" | "pull" | "graphic" | null;
type Message = { tone: "success" | "error"; text: string } | null;

const NONE: never[] = [];
const counted = (n: number, noun: string) => `${n} ${noun}${n === 1 ? "" : "s"}`;

export const LINK_PLAY_APP_FIRST = "Link this project to a Google Play app first.";

export interface PlayListingEditorProps {
  project: UiProject;
  commands?: CommandOperations;
  /** The storage upload routine; tests hand in their own. */
  upload?: typeof uploadToStorage;
  /** Reads an image file's pixel size; tests hand in their own. */
  measure?: ImageMeasurer;
  design?: DesignServices;
}

function artboardCount(document: unknown): number {
  const artboards = (document as { artboards?: { excluded?: boolean }[] } | null)?.artboards;
  return Array.isArray(artboards) && artboards.length > 0 ? artboards.filter((a) => !a.excluded).length : 5;
}

export function PlayListingEditor({ project, commands = defaultCommands, upload, measure = measureWithImageElement, design = designServices }: PlayListingEditorProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
  const rows = useQuery<PlayListingRow[]>(api.playListings.byProject, { projectId });
  // Everything but the listing itself is a side panel's: a failed read shows in that panel.
  const history = useQueryState<SyncRun[]>(api.syncRuns.history, { projectId });
  const runs = history.data ?? NONE;
  const designs = useQueryState<TargetDesigns[]>(api.designs.listTargets, { projectId });
  const graphicsState = useQueryState<PlayFeatureGraphic[]>(api.assets.playFeatureGraphics, { projectId });
  const assetsState = useQueryState<EditorAsset[]>(api.assets.listEditorAssets, { projectId });
  const designsQuery = designs.data;
  const graphicsQuery = graphicsState.data;
  const assetsQuery = assetsState.data;
  const mediaFailure = [designs, graphicsState, assetsState].find((q) => q.error !== undefined);
  const retryMedia = () => [designs, graphicsState, assetsState].forEach((q) => q.error !== undefined && q.retry());
  const targetDesigns = designsQuery ?? NONE;
  const graphics = graphicsQuery ?? NONE;
  const assets = assetsQuery ?? NONE;
  const previewRenderer = useMemo(() => designPreviewRenderer(designsQuery ?? [], design, assetsQuery ?? []), [designsQuery, design, assetsQuery]);

  const [credentials, setCredentials] = useState<CredentialSummary[] | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);
  // Publishes that an earlier start left running or failed, shown above the form after a restart;
  // one that ended meanwhile is refreshed once the key is known.
  const publishEnding = useMemo(() => publishRunEnding(sb, (job, imageTypes) => endedRunSummary(job.status, imageTypes)), [sb]);
  const publishes = useProjectJobs({
    projectId,
    types: JOB_TYPES.playPublish,
    active: true,
    commands,
    endedSummary: publishEnding,
    ready: credentialId !== null,
    onCompleted: () => void refreshRef.current(project.playPackageName, true),
  });
  const [local, setLocal] = useState<Record<string, PlayListingLocale>>({});
  const [unsaved, setUnsaved] = useState<ReadonlySet<string>>(new Set());
  const [activity, setActivity] = useState<Activity>(null);
  const [message, setMessage] = useState<Message>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [translating, setTranslating] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  const [copyingFrom, setCopyingFrom] = useState<"import" | "copy" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [pullProgress, setPullProgress] = useState<{ label: string; done: number; total: number } | null>(null);
  const [active, setActive] = useState(() => toPlayLocale(project.primaryLocale ?? "") ?? "en-US");

  const showError = useCallback((error: unknown) => setMessage({ tone: "error", text: publishErrorText(error) }), []);

  // Opening: the configured Google Play credentials and the one bound to the project.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getPlayProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        const { offered, chosen } = chooseCredential(list, bound, "google_play");
        setCredentials(offered);
        setCredentialId(chosen);
      },
      () => live && setCredentials([]),
    );
    return () => {
      live = false;
    };
  }, [commands, projectId, project.playPackageName, project.ascBundleId]);

  const projectLocales = useMemo(() => toPlayLocales(project.locales ?? []), [project.locales]);
  const rowsByLocale = useMemo(() => new Map((rows ?? []).map((r) => [r.locale, r])), [rows]);
  const unsavedRef = useRef(unsaved);
  unsavedRef.current = unsaved;

  // Stored rows are the truth for every language without unsaved changes.
  useEffect(() => {
    if (!rows) return;
    setLocal((current) => {
      const next = { ...current };
      for (const row of rows) if (!unsaved.has(row.locale)) next[row.locale] = row.draft;
      if (Object.keys(next).length === 0) for (const code of projectLocales) next[code] = newPlayListing(code, project.name);
      return next;
    });
  }, [rows, unsaved, projectLocales, project.name]);

  const locales = useMemo(() => {
    const listed: string[] = [];
    for (const code of [...projectLocales, ...Object.keys(local), ...rowsByLocale.keys()]) if (!listed.includes(code)) listed.push(code);
    return listed;
  }, [projectLocales, local, rowsByLocale]);
  const draftOf = useCallback(
    (code: string) => local[code] ?? rowsByLocale.get(code)?.draft ?? newPlayListing(code, project.name),
    [local, rowsByLocale, project.name],
  );
  const source = toPlayLocale(project.primaryLocale ?? "") ?? locales[0] ?? "en-US";

  const markUnsaved = useCallback((codes: readonly string[]) => setUnsaved((current) => new Set([...current, ...codes])), []);

  // Saving: every unsaved language whose draft may be sent, in parallel. A language stays unsaved
  // when its draft changed while the save ran, or when its save failed.
  const latestLocal = useRef(local);
  latestLocal.current = local;
  const saving = useRef(false);
  // Counts finished saves, so that a save that failed is tried again 700 ms after it ended.
  const [savesEnded, setSavesEnded] = useState(0);
  const saveNow = useCallback(async () => {
    if (saving.current) return;
    const pending = [...unsavedRef.current].flatMap((code) => {
      const draft = latestLocal.current[code];
      return draft && isSavablePlayDraft(draft) ? [{ code, draft, sent: JSON.stringify(draft) }] : [];
    });
    if (pending.length === 0) return;
    saving.current = true;
    setActivity("save");
    try {
      await Promise.all(
        pending.map(async ({ code, draft, sent }) => {
          try {
            await sb.savePlayDraft({ projectId, locale: code, expectedRevision: rowsByLocale.get(code)?.revision ?? 0, draft });
          } catch (e) {
            showError(e);
            return;
          }
          if (JSON.stringify(latestLocal.current[code]) !== sent) return;
          setUnsaved((current) => {
            const next = new Set(current);
            next.delete(code);
            return next;
          });
        }),
      );
    } finally {
      saving.current = false;
      setActivity(null);
      setSavesEnded((n) => n + 1);
    }
  }, [sb, projectId, rowsByLocale, showError]);

  useEffect(() => {
    if (activity !== null || unsaved.size === 0) return;
    const timer = setTimeout(() => void saveNow(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [activity, unsaved, local, rows, savesEnded, saveNow]);

  useUnsavedWork(
    () => saving.current || [...unsavedRef.current].some((code) => latestLocal.current[code] !== undefined),
    () => saveNow(),
    { flushOnUnmount: true },
  );

  const setField = (field: PlayField, value: string) => {
    setLocal((current) => ({ ...current, [active]: { ...draftOf(active), [field]: value } }));
    markUnsaved([active]);
  };

  // Conflicts: the chosen side's draft becomes the saved local draft.
  const resolve = async (field: string, resolution: "local" | "remote") => {
    try {
      const { draft } = await sb.resolvePlayConflict({ projectId, locale: active, field, resolution });
      setLocal((current) => ({ ...current, [active]: draft }));
      setUnsaved((current) => new Set([...current].filter((c) => c !== active)));
    } catch (e) {
      showError(e);
    }
  };

  const translateInto = async (targets: readonly string[]) => {
    if (targets.length === 0) return;
    const from = draftOf(source);
    const result = await sb.translateListing({
      projectId,
      store: "google_play",
      sourceLocale: source,
      targetLocales: [...targets],
      fields: TRANSLATED_FIELDS.map((key) => ({ key, text: from[key] ?? "" })),
    });
    const translated = result.results.map((r) => r.locale);
    setLocal((current) => {
      const next = { ...current };
      for (const { locale, fields } of result.results) {
        const base = current[locale] ?? rowsByLocale.get(locale)?.draft ?? newPlayListing(locale, project.name);
        const texts = Object.fromEntries(fields.filter((f) => (TRANSLATED_FIELDS as readonly string[]).includes(f.key)).map((f) => [f.key, f.text]));
        next[locale] = { ...base, ...texts, locale };
      }
      return next;
    });
    markUnsaved(translated);
    if (result.failed.length > 0) showError(new Error(`Could not translate ${result.failed.map(playLocaleName).join(", ")}. Try again.`));
  };

  // Refreshing: the app's listing and images into the project, then the pulled languages shown.
  const refresh = async (packageName = project.playPackageName, afterPublish = false) => {
    if (!credentialId || !packageName) {
      setMessage({ tone: "error", text: LINK_PLAY_APP_FIRST });
      return;
    }
    setActivity("pull");
    setPullProgress({ label: "Loading the listing from Google Play", done: 0, total: 0 });
    try {
      const outcome = await pullPlayListing({
        commands,
        backend: sb,
        storage: storageFunctions(backend),
        ...(upload ? { upload } : {}),
        projectId,
        credentialId,
        packageName,
        onProgress: (done, total) => total > 0 && setPullProgress({ label: "Copying images from Google Play", done, total }),
      });
      if (outcome.locales.length > 0 && !outcome.locales.includes(active)) setActive(outcome.locales[0]!);
      setMessage({ tone: "success", text: afterPublish ? "Published to Google Play." : outcome.summaries.message });
    } catch (e) {
      showError(e);
    } finally {
      setPullProgress(null);
      setActivity(null);
    }
  };
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  const connected = async (app: PlayAppSummary) => {
    await sb.bindPlay({ projectId, packageName: app.packageName, appName: app.name });
    uiStore.getState().updateProject(projectId, { playPackageName: app.packageName, playAppName: app.name });
    void refresh(app.packageName);
  };

  const openSettings = () => uiStore.getState().openSettings();
  const connectDialog = connecting && credentials && (
    <PlayConnectDialog
      connected={Boolean(project.playPackageName)}
      credentials={credentials}
      credentialId={credentialId}
      initialPackageName={project.playPackageName ?? project.ascBundleId ?? ""}
      projectId={projectId}
      commands={commands}
      onCredential={setCredentialId}
      onOpenSettings={openSettings}
      onConnected={connected}
      onBusy={(busy) => setActivity((current) => (busy ? "binding" : current === "binding" ? null : current))}
      onFailure={showError}
      onClose={() => setConnecting(false)}
    />
  );

  const addLanguage = async (code: string, translate: boolean) => {
    try {
      await sb.addLocale(projectId, code);
      uiStore.getState().updateProject(projectId, { locales: withAddedLocale(project.locales ?? [], code) });
      setLocal((current) => (current[code] || rowsByLocale.has(code) ? current : { ...current, [code]: newPlayListing(code, project.name) }));
      setActive(code);
      setMessage({ tone: "success", text: `${playLocaleName(code)} added. It reaches Google Play when you publish.` });
      if (translate) {
        setActivity("ai");
        try {
          await translateInto([code]);
        } finally {
          setActivity(null);
        }
      }
    } catch (e) {
      showError(e);
    }
  };

  const generate = async () => {
    setActivity("ai");
    try {
      const answer = await sb.generatePlay({ projectId, brief: project.brief, locale: active, screenshotCount: artboardCount(project.document) });
      const copy = generatedPlayCopy(answer);
      if (!copy) {
        setMessage({ tone: "error", text: GENERATE_LIMITS_ERROR });
        return;
      }
      setLocal((current) => ({ ...current, [active]: { ...draftOf(active), ...copy } }));
      markUnsaved([active]);
    } catch (e) {
      showError(e);
    } finally {
      setActivity(null);
    }
  };

  const saveFeatureGraphic = async (file: File) => {
    const locale = active;
    setActivity("graphic");
    try {
      await uploadFeatureGraphic({ backend: sb, storage: storageFunctions(backend), upload: upload ?? uploadToStorage, measure, projectId, locale, file });
      setMessage({ tone: "success", text: `Feature graphic saved for ${locale}.` });
    } catch (e) {
      showError(e);
    } finally {
      setActivity(null);
    }
  };
  // Starting the phone design: Google Play's mirrored screenshots, or the App Store's phone design.
  const playPhone = design.storeTargets("play").find((t) => t.family === "phone")!;
  const designsOf = (targetId: string) => targetDesigns.find((d) => d.target === targetId)?.designs.find((x) => x.artboards.length > 0);
  const playDesigned = design.storeTargets("play").some((t) => designsOf(t.id));
  const importSource = importableShots(assets, "play", playDisplayType(playPhone.slot), source, playPhone.maxScreenshots);
  const applePhone = design.storeTargets("apple").find((t) => t.family === "phone" && designsOf(t.id));
  const appleDesign = applePhone ? designsOf(applePhone.id) : undefined;

  const startPhoneDesign = async (how: "import" | "copy") => {
    if (playDesigned) return;
    setCopyingFrom(how);
    try {
      if (how === "import") {
        const count = await importStoreShots({
          client: backend,
          sb,
          projectId,
          primary: source,
          target: playPhone,
          shots: importSource,
          designName: `${playPhone.label} from Google Play`,
        });
        setMessage({ tone: "success", text: `Imported ${counted(count, "screenshot")} from Google Play. Edit them in the Screenshots tab.` });
      } else if (applePhone && appleDesign) {
        const count = await copyDesignInto({ sb, projectId, design: appleDesign, from: applePhone, to: playPhone });
        setMessage({ tone: "success", text: `Copied ${counted(count, "screen")} from ${applePhone.label}. Edit them in the Screenshots tab.` });
      }
    } catch (e) {
      showError(e);
    } finally {
      setCopyingFrom(null);
    }
  };

  const openDesigner = (mode: "feature-graphic" | "play-videos") => openScreenshotsMode(projectId, mode, uiStore.getState().setProjectTab);

  if (!rows || credentials === null) return <ListingSkeleton />;

  const packageName = project.playPackageName;
  if (!packageName) {
    return (
      <>
        <ConnectLayout
          title="Connect to Google Play"
          noKeys={ADD_PLAY_KEY_FIRST}
          hasKeys={credentials.length > 0}
          onOpenSettings={openSettings}
          onConnect={() => setConnecting(true)}
        />
        <MessageNotice message={message} onDismiss={() => setMessage(null)} />
        {connectDialog}
      </>
    );
  }

  const activeDraft = draftOf(active);
  const activeRow = rowsByLocale.get(active);
  const issues = playListingIssues(activeDraft);
  // Before the listing was first loaded the form holds no listing to judge.
  const pulled = rows.some((r) => r.remoteFingerprint);
  const showErrors = pulled && (Boolean(activeRow?.remoteFingerprint) || unsaved.has(active));
  const errorOf = (field: PlayField) => (showErrors ? fieldMessage(issues, field) : undefined);
  // A counter turns red below its minimum only once there is a loaded listing to judge.
  const atLeast = (min: number) => (pulled ? { min } : {});
  const conflicts = activeRow?.conflictFields ?? [];
  const failing = locales.filter((code) => playListingIssues(draftOf(code)).length > 0);
  const canPublish =
    Boolean(credentialId) && locales.length > 0 && failing.length < locales.length && !rows.some((r) => r.conflictFields.length > 0) && pulled && unsaved.size === 0;
  const guidance = playGuidance({ rows, credentialSelected: Boolean(credentialId), failing, active });
  const listed = new Set(locales);
  const addable = playLocaleTable.map((l) => l.code).filter((code) => !listed.has(code));
  const deviceRows = designDeviceRows({
    store: "play",
    targets: designServices.storeTargets("play").filter((t) => t.id !== "play-feature-graphic"),
    projectTargets: project.targets ?? [],
    targetDesigns,
    publishedAt: lastPublishedAt(runs, "google_play"),
    liveTypes: ((activeRow?.remoteSnapshot?.images ?? []) as { imageType?: string }[]).map((i) => i.imageType ?? ""),
    pulled: activeRow?.remoteSnapshot != null,
  });
  const links = playConsoleLinks(packageName, project.playDeveloperId, project.playConsoleAppId);

  return (
    <ToolbarLayout
      toolbar={
        <>
          <StoreAppChip className="st-toolbar-app" detail={packageName} keyed={credentialId !== null} keyName="a Google Play key">
            {project.playAppName || packageName}
          </StoreAppChip>
          <span className="st-toolbar-spacer" />
          <MoreButton onOpen={setMenu} />
          <Button variant="secondary" size="sm" onClick={() => setPreviewing(true)}>
            Store preview
          </Button>
          <Button
            variant="secondary"
            size="sm"
            disabled={!credentialId || activity !== null}
            loading={activity === "pull"}
            onClick={() => void refresh()}
          >
            Refresh
          </Button>
          <Button size="sm" disabled={!canPublish} onClick={() => setPublishing(true)}>
            Publish
          </Button>
        </>
      }
    >
      <EditorLayout
        disabled={activity === "pull"}
        loading={pullProgress}
        sidebar={
          <LanguageSidebar
            locales={locales}
            active={active}
            names={playLocaleName}
            addable={addable}
            adding={activity === "ai"}
            status={(code) => (pulled ? playLocaleStatus(rowsByLocale.get(code), draftOf(code), unsaved.has(code)) : unloadedStatus(unsaved.has(code)))}
            sourceName={playLocaleName(source)}
            onSelect={setActive}
            onAdd={addLanguage}
          />
        }
        notices={
          <>
            <MessageNotice message={message} onDismiss={() => setMessage(null)} />
            <ProjectJobsList jobs={publishes} phaseLabel={publishPhaseLabel} />
            {guidance && dismissed !== guidance && (
              <Notice
                tone="info"
                onDismiss={() => setDismissed(guidance)}
                // Without any Google Play key here, Settings is where the project gets one.
                action={
                  credentialId === null ? (
                    <Button size="sm" variant="secondary" onClick={openSettings}>
                      Open Settings
                    </Button>
                  ) : undefined
                }
              >
                {guidance}
              </Notice>
            )}
          </>
        }
        form={
          <section className="st-form" aria-label="play-listing-fields">
            <ListingFormHead
              title={playLocaleName(active)}
              saveState={unsaved.has(active) ? (isSavablePlayDraft(activeDraft) ? "saving" : "invalid") : "saved"}
              conflicts={conflicts.length}
              generateDisabled={!project.brief || activity !== null}
              generating={activity === "ai"}
              onGenerate={() => void generate()}
              translateFrom={locales.some((code) => code !== source) ? playLocaleName(source) : null}
              onTranslate={() => setTranslating(true)}
            />
            <CounterField label="Title" value={activeDraft.title} {...atLeast(2)} max={30} error={errorOf("title")} onChange={(v) => setField("title", v)} />
            <CounterTextArea label="Short description" rows={2} {...atLeast(1)} max={80} value={activeDraft.shortDescription} error={errorOf("shortDescription")} onChange={(v) => setField("shortDescription", v)} />
            <CounterTextArea label="Full description" rows={9} {...atLeast(10)} max={4000} value={activeDraft.fullDescription} error={errorOf("fullDescription")} onChange={(v) => setField("fullDescription", v)} />
            <CounterField
              label="YouTube video URL"
              value={activeDraft.video}
              error={errorOf("video")}
              hint="Public or unlisted YouTube video, with embedding enabled and ads disabled."
              footer={
                <Button variant="ghost" size="sm" onClick={() => openDesigner("play-videos")}>
                  Create video
                </Button>
              }
              onChange={(v) => setField("video", v)}
            />
            <CounterTextArea
              label="Release notes"
              rows={4}
              max={500}
              value={activeDraft.releaseNotes}
              error={errorOf("releaseNotes")}
              hint="Kept as a draft. Google Play sends them with your next release, not with the listing."
              onChange={(v) => setField("releaseNotes", v)}
            />
          </section>
        }
        side={
          <>
            {/* Once the listing is loaded the checks list what keeps the language from publishing, as its dot and the counters show it. */}
            <ChecksPanel issues={issues.map((i) => ({ field: PLAY_FIELD_NAMES[i.field], message: i.message }))} localeName={playLocaleName(active)} loaded={pulled} />
            <ChangesPanel
              store="Google Play"
              emptyHint="Refresh to compare."
              changed={changedFields(activeDraft, activeRow?.remoteSnapshot?.listing)}
              conflicts={conflicts}
              pulled={Boolean(activeRow?.remoteSnapshot)}
              pulling={activity === "pull"}
              remoteLabel="Use Google Play"
              onResolve={(field, resolution) => void resolve(field, resolution)}
            />
            {mediaFailure && <FailedPanel title="The designs and pictures could not load" message={failureMessage(mediaFailure.error)} onRetry={retryMedia} />}
            <FeatureGraphicPanel
              graphic={graphics.find((g) => g.locale === active)}
              busy={activity === "graphic"}
              disabled={activity !== null}
              onDesign={() => openDesigner("feature-graphic")}
              onFile={(file) => void saveFeatureGraphic(file)}
            />
            <ScreenshotsPanel
              store="Google Play"
              rows={deviceRows}
              onOpen={(targetId) => uiStore.getState().openScreenshotsFor(projectId, targetId)}
              onAdd={(targetId) => addDeviceTarget(project, targetId, (targets) => sb.updateProject({ projectId, targets }), showError)}
              addingTarget={null}
              importable={importSource.length}
              importing={copyingFrom === "import"}
              copying={copyingFrom === "copy"}
              copySource={appleDesign && applePhone ? applePhone.label : null}
              onImport={() => void startPhoneDesign("import")}
              onCopy={() => void startPhoneDesign("copy")}
              phoneDesigned={playDesigned}
            />
            <HistoryPanel runs={runs} failure={history.error !== undefined ? { message: failureMessage(history.error), retry: history.retry } : undefined} />
          </>
        }
      />
      {menu && (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          actions={[
            { label: "Store preview", run: () => setPreviewing(true) },
            { label: "Change app", run: () => setConnecting(true) },
            ...(links ? [{ label: "Open Play Console", separated: true, run: () => void openExternal(links.dashboard) }] : []),
          ]}
        />
      )}
      {connectDialog}
      {publishing && (
        <PlayPublishDialog
          project={project}
          commands={commands}
          design={design}
          {...(upload ? { upload } : {})}
          onClose={() => setPublishing(false)}
          onPublished={() => void refresh(packageName, true)}
        />
      )}
      {previewing && (
        <GooglePlayPreviewDialog
          project={project}
          locale={active}
          designedTargets={targetDesigns.filter((d) => d.designs.some((x) => x.artboards.length > 0)).map((d) => d.target)}
          listing={activeDraft}
          images={previewImages(assets, graphics)}
          renderer={previewRenderer}
          onClose={() => setPreviewing(false)}
        />
      )}
      {translating && (
        <TranslateDialog
          title="Translate listing"
          sourceLanguageName={playLocaleName(source)}
          languages={locales.filter((code) => code !== source).map((code) => ({ code, name: playLocaleName(code) }))}
          translate={async (targets) => {
            setActivity("ai");
            try {
              await translateInto(targets);
            } finally {
              setActivity(null);
            }
          }}
          onClose={() => setTranslating(false)}
        />
      )}
    </ToolbarLayout>
  );
}
