// The App Store listing editor: connection, version watching, drafts with autosave, checks and
// conflicts, languages, AI texts, pulls, screenshots per device, history and the way to publish.
import { useCallback, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import type { EditorAsset, PagesList, SyncRun, TargetDesigns } from "../backend/storeRecords";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { TranslateDialog } from "../shared/ui/TranslateDialog";
import { Button } from "../kit/Button";
import { ContextMenu } from "../kit/ContextMenu";
import { FailedPanel } from "../kit/panelStates";
import { Notice } from "../kit/status";
import { StoreAppChip } from "./StoreAppChip";
import { client as defaultCommands } from "../native/client";
import type { CommandOperations } from "../native/operations";
import { uiStore, type UiProject } from "../store/uiStore";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import { JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { storeBackend } from "../shared/stores/storeBackend";
import { AscConnectDialog } from "./AscConnectDialog";
import { AscListingFields } from "./AscListingFields";
import { AscPublishDialog } from "./AscPublishDialog";
import { appleRunSummary, publishRunEnding } from "./publishJob";
import { ascListingBinding } from "./ascListingBinding";
import { useAscListingDrafts } from "./ascListingDrafts";
import { ascListingGuidance } from "./ascListingGuidance";
import { useAscListingLinks } from "./ascListingLinks";
import { storeMayHaveChanged, useAscListingPull, type Busy, type PullAfter } from "./ascListingPull";
import { ascListingReadiness } from "./ascListingReadiness";
import { useAscListingTexts } from "./ascListingTexts";
import { useAscPhoneDesign } from "./ascPhoneDesign";
import { hostedHint } from "./hostedLinkHint";
import { useAscConnection, type ListingMessage, type PullListing } from "./ascListingConnection";
import { nextVersionString } from "./ascVersions";
import { ascConsoleLinks } from "../shared/stores/consoleLinks";
import { designServices, type DesignServices } from "./designServices";
import { ConnectLayout, EditorLayout, ListingFormHead, ListingSkeleton, MessageNotice, MoreButton, NewAscVersionDialog, ToolbarLayout } from "./ListingLayout";
import { addDeviceTarget, ChangesPanel, ChecksPanel, designDeviceRows, HistoryPanel, LanguageSidebar, ScreenshotsPanel } from "./listingPieces";
import { isSavableDraft } from "../shared/stores/listingRules";
import { lastPublishedAt, publishErrorText, publishPhaseLabel } from "./publishRules";
import { appStoreLocaleName, appStoreLocaleTable, toAppStoreLocale } from "../shared/stores/storeLocales";

export interface AscListingEditorProps {
  project: UiProject;
  commands?: CommandOperations;
  design?: DesignServices;
  now?: () => number;
}

const NONE: never[] = [];

export function AscListingEditor({ project, commands = defaultCommands, design = designServices, now = Date.now }: AscListingEditorProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
  // Everything but the listing itself is a side panel's: a failed read shows in that panel, and
  // the hosted pages only feed the link hints, which a failed read leaves out.
  const history = useQueryState<SyncRun[]>(api.syncRuns.history, { projectId });
  const runs = history.data ?? NONE;
  const pages = useQueryState<PagesList>(api.pages.list, { projectId }).data;
  const designsState = useQueryState<TargetDesigns[]>(api.designs.listTargets, { projectId });
  const assetsState = useQueryState<EditorAsset[]>(api.assets.listEditorAssets, { projectId });
  const targetDesigns = designsState.data ?? NONE;
  const listedAssets = assetsState.data;
  const assets = useMemo(() => listedAssets ?? NONE, [listedAssets]);
  const mediaFailure = [designsState, assetsState].find((q) => q.error !== undefined);
  const retryMedia = () => [designsState, assetsState].forEach((q) => q.error !== undefined && q.retry());
  // The pull a publish's ending asks for (the pull itself is defined below).
  const pullRef = useRef<(after: PullAfter) => Promise<void>>(async () => {});

  const [busy, setBusy] = useState<Busy>(null);
  const [message, setMessage] = useState<ListingMessage>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"connect" | "publish" | "newVersion" | "translate" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [active, setActive] = useState(() => toAppStoreLocale(project.primaryLocale ?? "") ?? project.primaryLocale ?? "en-US");

  const showError = useCallback((error: unknown) => setMessage({ tone: "error", text: publishErrorText(error) }), []);
  const connected = Boolean(project.ascAppId && project.ascVersionId);

  const pullNow = useRef<PullListing>(async () => {});
  const { credentials, credentialId, setCredentialId, released, problem, setProblem, latest, reloadVersions } = useAscConnection({
    project,
    commands,
    sb,
    showError,
    setMessage,
    pullNow,
  });
  // Publishes that an earlier start left running or failed, shown above the form after a restart;
  // one that ended meanwhile is pulled once the connection is known.
  const publishEnding = useMemo(() => publishRunEnding(sb, appleRunSummary), [sb]);
  const publishes = useProjectJobs({
    projectId,
    types: JOB_TYPES.applePublish,
    active: true,
    commands,
    endedSummary: publishEnding,
    ready: credentialId !== null,
    onCompleted: () => void pullRef.current("publish"),
    onEnded: (job) => void (storeMayHaveChanged(job) && pullRef.current("job")),
  });
  const firstVersion = released === "no";
  const drafts = useAscListingDrafts({ project, sb, firstVersion, showError });
  const { rows, rowsByLocale, edited, locales, primary, effective, saveNow } = drafts;
  const { supportPage, supportAddress, websiteAddress, linksShared, setLinksShared, setField } = useAscListingLinks({ pages, drafts, active });

  const { pull, pullProgress } = useAscListingPull({ project, commands, backend, sb, credentialId, active, setActive, setBusy, setMessage, showError, saveNow });
  pullRef.current = (after) => pull({}, after);
  pullNow.current = pull;

  const { connect, createVersion } = ascListingBinding({ project, commands, sb, credentialId, firstVersion, setBusy, setCredentialId, setProblem, setMessage, pull });

  // Languages, translation and AI texts.
  const names = appStoreLocaleName;
  const addable = appStoreLocaleTable.map((l) => l.code).filter((code) => !locales.includes(code));
  const { adding, translateInto, addLanguage, generate, resolve } = useAscListingTexts({ project, sb, drafts, active, setActive, setBusy, setMessage, showError });

  const { phoneDesigned, importSource, importing, importScreenshots, copySource, copying, copyPlayDesign } = useAscPhoneDesign({
    project,
    design,
    backend,
    sb,
    targetDesigns,
    assets,
    primary,
    setMessage,
    showError,
  });

  // Derived state of the form.
  const { activeDraft, issues, pulled, errorOf, atLeast, conflicts, pulledListing, changedFields, anyConflicts, failing, status, canPublish } = ascListingReadiness({
    rows,
    rowsByLocale,
    locales,
    edited,
    effective,
    active,
    firstVersion,
    credentialId,
    problem,
  });
  const links = ascConsoleLinks(project.ascAppId);
  const openSettings = () => uiStore.getState().openSettings();

  const guidance = ascListingGuidance({
    rowsLoaded: Boolean(rows),
    keysLoaded: credentials !== null,
    credentialId,
    problem,
    pulled,
    anyConflicts,
    failing,
    active,
    names,
    links,
    openExternal: (url) => void openExternal(url),
    openDialog: setDialog,
    openSettings,
  });

  const deviceRows = designDeviceRows({
    store: "apple",
    targets: design.storeTargets("apple"),
    projectTargets: project.targets ?? [],
    targetDesigns,
    publishedAt: lastPublishedAt(runs, "apple"),
    liveTypes: (rowsByLocale.get(active)?.remoteSnapshotV2?.screenshots ?? []).map((s) => s.displayType),
    pulled: rowsByLocale.get(active)?.remoteSnapshotV2 != null,
  });

  const toolbar = connected ? (
    <>
      <StoreAppChip className="st-app-chip" focusable detail={project.ascBundleId ?? ""} keyed={credentials === null ? null : credentialId !== null} keyName="an App Store Connect key">
        {project.ascAppName} {project.ascVersionString}
      </StoreAppChip>
      <span className="st-toolbar-spacer" />
      <MoreButton onOpen={setMenu} />
      <Button variant="secondary" disabled={!credentialId || busy === "pull"} loading={busy === "pull"} onClick={() => void pull()}>
        Refresh
      </Button>
      <Button disabled={!canPublish} onClick={() => setDialog("publish")}>
        Publish
      </Button>
    </>
  ) : null;

  let body;
  if (credentials === null) {
    body = <ListingSkeleton />;
  } else if (!connected) {
    body = (
      <ConnectLayout
        title="Connect to App Store"
        noKeys="Add an App Store Connect key first."
        hasKeys={credentials.length > 0}
        onOpenSettings={openSettings}
        onConnect={() => setDialog("connect")}
      />
    );
  } else {
    const locked = guidance?.locked ?? false;
    const supportHint = hostedHint(activeDraft.supportUrl, supportAddress, Boolean(supportPage), "support", (url) => setField("supportUrl", url));
    const marketingHint =
      activeDraft.marketingUrl.trim() !== "" && !websiteAddress
        ? null
        : hostedHint(activeDraft.marketingUrl, websiteAddress, Boolean(pages?.website), "website", (url) => setField("marketingUrl", url));
    body = (
      <EditorLayout
        disabled={busy === "pull" || locked || !rows}
        loading={pullProgress}
        sidebar={
          <LanguageSidebar
            locales={locales}
            active={active}
            names={names}
            addable={addable}
            adding={adding}
            status={status}
            sourceName={names(primary)}
            onSelect={setActive}
            onAdd={addLanguage}
          />
        }
        notices={
          <>
            <MessageNotice message={message} onDismiss={() => setMessage(null)} />
            <ProjectJobsList jobs={publishes} phaseLabel={publishPhaseLabel} />
            {guidance && (guidance.locked || dismissed !== guidance.text) && (
              <Notice
                tone={guidance.locked ? "warning" : "info"}
                {...(guidance.locked ? {} : { onDismiss: () => setDismissed(guidance.text) })}
                {...(guidance.action
                  ? {
                      action: (
                        <Button size="sm" variant="secondary" onClick={guidance.action.run}>
                          {guidance.action.label}
                        </Button>
                      ),
                    }
                  : {})}
              >
                {guidance.text}
              </Notice>
            )}
          </>
        }
        form={
          <AscListingFields
            head={
              <ListingFormHead
                title={names(active)}
                saveState={edited.has(active) ? (isSavableDraft(activeDraft) ? "saving" : "invalid") : "saved"}
                conflicts={conflicts.length}
                generateDisabled={!project.brief || busy === "ai"}
                generating={busy === "ai"}
                onGenerate={() => void generate()}
                translateFrom={locales.some((code) => code !== primary) ? names(primary) : null}
                onTranslate={() => setDialog("translate")}
              />
            }
            draft={activeDraft}
            errorOf={errorOf}
            atLeast={atLeast}
            supportHint={supportHint}
            marketingHint={marketingHint}
            sameLinks={locales.length > 1 ? { shared: linksShared, onChange: setLinksShared } : null}
            firstVersion={firstVersion}
            onChange={setField}
          />
        }
        side={
          <>
            <ChecksPanel issues={issues} localeName={names(active)} loaded={pulled} />
            <ChangesPanel
              store="Apple"
              emptyHint="Refresh to compare."
              changed={changedFields}
              conflicts={conflicts}
              pulled={Boolean(pulledListing)}
              pulling={busy === "pull"}
              remoteLabel="Use Apple"
              onResolve={(field, resolution) => void resolve(field, resolution)}
            />
            {mediaFailure && <FailedPanel title="The designs and pictures could not load" message={failureMessage(mediaFailure.error)} onRetry={retryMedia} />}
            <ScreenshotsPanel
              store="App Store"
              rows={deviceRows}
              onOpen={(targetId) => uiStore.getState().openScreenshotsFor(projectId, targetId)}
              onAdd={(targetId) => addDeviceTarget(project, targetId, (targets) => sb.updateProject({ projectId, targets }), showError)}
              addingTarget={null}
              importable={importSource.length}
              importing={importing}
              copying={copying}
              copySource={copySource}
              onImport={() => void importScreenshots()}
              onCopy={() => void copyPlayDesign()}
              phoneDesigned={phoneDesigned}
            />
            <HistoryPanel runs={runs} failure={history.error !== undefined ? { message: failureMessage(history.error), retry: history.retry } : undefined} />
          </>
        }
      />
    );
  }

  return (
    <ToolbarLayout toolbar={toolbar}>
      {body}
      {menu && (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          actions={[
            { label: "Change app", run: () => setDialog("connect") },
            { label: "New version", run: () => setDialog("newVersion") },
            ...(links ? [{ label: "Open App Store Connect", run: () => void openExternal(links.listing) }] : []),
          ]}
        />
      )}
      {dialog === "connect" && credentials && (
        <AscConnectDialog
          connected={connected}
          credentials={credentials}
          credentialId={credentialId}
          projectAppId={project.ascAppId}
          projectVersionId={project.ascVersionId}
          commands={commands}
          year={new Date(now()).getFullYear()}
          onCredential={setCredentialId}
          onOpenSettings={openSettings}
          onConnect={async (choice) => {
            await connect(choice);
            reloadVersions();
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "newVersion" && (
        <NewAscVersionDialog
          defaultVersion={latest ? nextVersionString(latest.versionString) : (project.ascVersionString ?? "1.0")}
          projectName={project.name}
          year={new Date(now()).getFullYear()}
          onCreate={createVersion}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "translate" && (
        <TranslateDialog
          title="Translate listing"
          sourceLanguageName={names(primary)}
          languages={locales.filter((code) => code !== primary).map((code) => ({ code, name: names(code) }))}
          translate={translateInto}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "publish" && (
        <AscPublishDialog
          project={project}
          {...(released === "unknown" ? {} : { isInitialVersion: firstVersion })}
          commands={commands}
          design={design}
          assets={assets}
          onClose={() => setDialog(null)}
          onPublished={() => void pull({}, "publish")}
          onEnded={(job) => void (storeMayHaveChanged(job) && pull({}, "job"))}
        />
      )}
    </ToolbarLayout>
  );
}
