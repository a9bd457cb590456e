// The Google Play listing editor: drafts per language with autosave, checks and conflicts,
// languages with translation, AI texts, and the history of the project's store runs.
import { useCallback, useMemo, useState } from "react";
import { api } from "../../backend/api";
import { useBackend } from "../../backend/hooks";
import { useQueryState } from "../../backend/queryState";
import type { EditorAsset, PlayFeatureGraphic, SyncRun, TargetDesigns } from "../../backend/storeRecords";
import { openScreenshotsMode } from "../../shared/design/rememberedModes";
import { GooglePlayPreviewDialog } from "../../creatives/public";
import { failureMessage } from "../../errors/failure";
import { openExternal } from "../../errors/openExternal";
import { TranslateDialog } from "../../shared/ui/TranslateDialog";
import { Button } from "../../kit/Button";
import { ContextMenu } from "../../kit/ContextMenu";
import { FailedPanel } from "../../kit/panelStates";
import { Notice } from "../../kit/status";
import { StoreAppChip } from "../StoreAppChip";
import { client as defaultCommands } from "../../native/client";
import type { CommandOperations } from "../../native/operations";
import type { PlayAppSummary } from "../../native/types";
import { uiStore, type UiProject } from "../../store/uiStore";
import { playConsoleLinks } from "../../shared/stores/consoleLinks";
import { ConnectLayout, EditorLayout, ListingFormHead, ListingSkeleton, MessageNotice, MoreButton, ToolbarLayout } from "../ListingLayout";
import { designServices, type DesignServices } from "../designServices";
import { addDeviceTarget, ChangesPanel, ChecksPanel, designDeviceRows, HistoryPanel, LanguageSidebar, ScreenshotsPanel } from "../listingPieces";
import { lastPublishedAt, publishErrorText, publishPhaseLabel } from "../publishRules";
import { ProjectJobsList } from "../../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../../shared/jobs/projectJobs";
import { useProjectJobs } from "../../shared/jobs/useProjectJobs";
import { storageFunctions, storeBackend } from "../../shared/stores/storeBackend";
import { measureWithImageElement } from "../../shared/media/uploadRules";
import { uploadToStorage } from "../../uploads/r2Uploads";
import { FeatureGraphicPanel, uploadFeatureGraphic, type ImageMeasurer } from "./FeatureGraphicPanel";
import { ADD_PLAY_KEY_FIRST, PlayConnectDialog } from "./PlayConnectDialog";
import { PlayListingFields } from "./PlayListingFields";
import type { Activity, Message } from "./playListingActivity";
import { usePlayConnection } from "./playListingConnection";
import { usePlayListingDrafts } from "./playListingDrafts";
import { playListingReadiness } from "./playListingReadiness";
import { usePlayRefresh } from "./playListingRefresh";
import { playListingTexts } from "./playListingTexts";
import { usePlayPhoneDesign } from "./playPhoneDesign";
import { designPreviewRenderer, previewImages } from "./playPreview";
import { endedRunSummary, PlayPublishDialog } from "./PlayPublishDialog";
import { publishRunEnding } from "../publishJob";
import { playLocaleName, playLocaleTable, toPlayLocale } from "../../shared/stores/storeLocales";
import { changedFields, isSavablePlayDraft, PLAY_FIELD_NAMES, playGuidance, type PlayField } from "../../shared/stores/playListingRules";

export interface PlayListingEditorProps {
  project: UiProject;
  commands?: CommandOperations;
  /** The storage upload routine; tests hand in their own. */
  upload?: typeof uploadToStorage;
  /** Reads an image file's pixel size; tests hand in their own. */
  measure?: ImageMeasurer;
  design?: DesignServices;
}

const NONE: never[] = [];

export function PlayListingEditor({ project, commands = defaultCommands, upload, measure = measureWithImageElement, design = designServices }: PlayListingEditorProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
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

  const { credentials, credentialId, setCredentialId } = usePlayConnection(commands, project);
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
  const [activity, setActivity] = useState<Activity>(null);
  const [message, setMessage] = useState<Message>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [translating, setTranslating] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [active, setActive] = useState(() => toPlayLocale(project.primaryLocale ?? "") ?? "en-US");

  const showError = useCallback((error: unknown) => setMessage({ tone: "error", text: publishErrorText(error) }), []);

  const drafts = usePlayListingDrafts({ project, sb, activity, setActivity, showError });
  const { rows, rowsByLocale, setLocal, unsaved, locales, draftOf, source, markUnsaved } = drafts;

  const setField = (field: PlayField, value: string) => {
    setLocal((current) => ({ ...current, [active]: { ...draftOf(active), [field]: value } }));
    markUnsaved([active]);
  };

  const { resolve, translateInto, addLanguage, generate } = playListingTexts({ project, sb, drafts, active, setActive, setActivity, setMessage, showError });

  const { refresh, refreshRef, pullProgress } = usePlayRefresh({
    project,
    commands,
    backend,
    sb,
    upload,
    credentialId,
    active,
    setActive,
    setActivity,
    setMessage,
    showError,
  });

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

  const { playDesigned, importSource, applePhone, appleDesign, copyingFrom, startPhoneDesign } = usePlayPhoneDesign({
    projectId,
    design,
    backend,
    sb,
    targetDesigns,
    assets,
    source,
    setMessage,
    showError,
  });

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

  const { activeDraft, activeRow, issues, pulled, errorOf, atLeast, conflicts, failing, canPublish, status } = playListingReadiness({
    rows,
    rowsByLocale,
    locales,
    unsaved,
    draftOf,
    active,
    credentialId,
  });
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
            status={status}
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
          <PlayListingFields
            head={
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
            }
            draft={activeDraft}
            errorOf={errorOf}
            atLeast={atLeast}
            onCreateVideo={() => openDesigner("play-videos")}
            onChange={setField}
          />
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
          translate={translateInto}
          onClose={() => setTranslating(false)}
        />
      )}
    </ToolbarLayout>
  );
}
