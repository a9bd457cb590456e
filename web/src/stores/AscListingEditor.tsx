// The App Store listing editor: connection, version watching, drafts with autosave, checks and
// conflicts, languages, AI texts, pulls, screenshots per device, history and the way to publish.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import type { EditorAsset, PagesList, SyncRun, TargetDesigns } from "../backend/storeRecords";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { TranslateDialog } from "../shared/ui/TranslateDialog";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { ContextMenu } from "../kit/ContextMenu";
import { FailedPanel } from "../kit/panelStates";
import { Notice } from "../kit/status";
import { StoreAppChip } from "./StoreAppChip";
import { client as defaultCommands } from "../native/client";
import type { CommandOperations } from "../native/operations";
import type { ListingLocale, NativeJob } from "../native/types";
import { hostedPageUrl } from "../store/identity";
import { uiStore, type UiProject } from "../store/uiStore";
import { findTarget } from "../shared/design/targets";
import { ProjectJobsList } from "../shared/jobs/ProjectJobs";
import { isRestoredPublish, JOB_TYPES } from "../shared/jobs/projectJobs";
import { useProjectJobs } from "../shared/jobs/useProjectJobs";
import { storageFunctions, storeBackend } from "../shared/stores/storeBackend";
import { AscConnectDialog, type ConnectChoice } from "./AscConnectDialog";
import { AscPublishDialog } from "./AscPublishDialog";
import { appleRunSummary, publishRunEnding } from "./publishJob";
import { pullAscListing } from "./ascPull";
import { useAscListingDrafts } from "./ascListingDrafts";
import { ascListingGuidance } from "./ascListingGuidance";
import { hostedHint } from "./hostedLinkHint";
import { useAscConnection, type ListingMessage, type PullListing } from "./ascListingConnection";
import { nextVersionString } from "./ascVersions";
import { ascConsoleLinks } from "../shared/stores/consoleLinks";
import { copyDesignInto, importableShots, importStoreShots } from "./designCopies";
import { designServices, type DesignServices } from "./designServices";
import { ConnectLayout, EditorLayout, ListingFormHead, ListingSkeleton, MessageNotice, MoreButton, NewAscVersionDialog, ToolbarLayout } from "./ListingLayout";
import {
  addDeviceTarget,
  ChangesPanel,
  ChecksPanel,
  CounterField,
  CounterTextArea,
  designDeviceRows,
  HistoryPanel,
  LanguageSidebar,
  ScreenshotsPanel,
  unloadedStatus,
  type LocaleStatus,
} from "./listingPieces";
import {
  appStoreCopySchema,
  blankListing,
  effectiveListing,
  isSavableDraft,
  LISTING_FIELDS,
  listingIssues,
  type ListingField,
} from "../shared/stores/listingRules";
import { lastPublishedAt, publishErrorText, publishPhaseLabel } from "./publishRules";
import { appStoreLocaleName, appStoreLocaleTable, toAppStoreLocale } from "../shared/stores/storeLocales";

/** The theme a copied design starts from when its source keeps none. */

type Busy = "ai" | "pull" | "binding" | null;
/** Why a pull runs after a publish job: it completed, or it ended otherwise and its card tells how. */
type PullAfter = "publish" | "job" | null;
type PullIds = { appId?: string | undefined; versionId?: string | undefined };

/**
 * A publish that ended without completing but may have changed App Store Connect: its retry
 * restored the earlier listing, or it failed after changes began (it left a recovery copy).
 */
const storeMayHaveChanged = (job: NativeJob) => isRestoredPublish(job) || (job.status === "failed" && job.recoveryAvailable);

const TRANSLATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "promotionalText", "description", "keywords", "whatsNew"];
const GENERATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "description", "promotionalText", "keywords"];

export interface AscListingEditorProps {
  project: UiProject;
  commands?: CommandOperations;
  design?: DesignServices;
  now?: () => number;
}

const NONE: never[] = [];

const sameLinks = (a: ListingLocale, b: ListingLocale) => a.supportUrl === b.supportUrl && a.marketingUrl === b.marketingUrl;

function artboardCount(document: unknown): number {
  const artboards = (document as { artboards?: { excluded?: boolean }[] } | null)?.artboards;
  return Array.isArray(artboards) ? artboards.filter((a) => !a.excluded).length : 5;
}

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
  const pullLatest = useRef<(ids: PullIds, after: PullAfter) => Promise<void>>(async () => {});
  const pulling = useRef(false);
  const pullNext = useRef<[PullIds, PullAfter] | null>(null);

  const [ownLinks, setOwnLinks] = useState<ReadonlySet<string>>(new Set());
  const [busy, setBusy] = useState<Busy>(null);
  const [pullProgress, setPullProgress] = useState<{ label: string; done: number; total: number } | null>(null);
  const [message, setMessage] = useState<ListingMessage>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"connect" | "publish" | "newVersion" | "translate" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [active, setActive] = useState(() => toAppStoreLocale(project.primaryLocale ?? "") ?? project.primaryLocale ?? "en-US");
  const [importing, setImporting] = useState(false);
  const [copying, setCopying] = useState(false);
  const [adding, setAdding] = useState(false);
  const supportFilled = useRef(false);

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
  const { rows, rowsByLocale, setLocal, edited, setEdited, locales, primary, draftOf, effective, markEdited, saveNow } =
    useAscListingDrafts({ project, sb, firstVersion, showError });

  // The published support page fills empty support links once.
  const supportPage = pages?.pages.find((p) => p.kind === "support");
  const supportAddress = pages?.publicHost && supportPage?.published ? hostedPageUrl(pages.publicHost, "support") : null;
  const websiteAddress = pages?.publicHost && pages.website?.published ? hostedPageUrl(pages.publicHost, "") : null;
  useEffect(() => {
    if (!supportAddress || !rows || supportFilled.current) return;
    supportFilled.current = true;
    const empty = locales.filter((code) => draftOf(code).supportUrl.trim() === "");
    if (empty.length === 0) return;
    setLocal((current) => {
      const next = { ...current };
      for (const code of empty) next[code] = { ...draftOf(code), supportUrl: supportAddress };
      return next;
    });
    markEdited(empty);
  }, [supportAddress, rows, locales, draftOf, markEdited, setLocal]);

  // Editing.
  const keepsOwnLinks = (code: string) => ownLinks.has(code) || locales.some((other) => other !== code && !sameLinks(draftOf(other), draftOf(code)));
  const linksShared = !ownLinks.has(active) && locales.every((code) => sameLinks(draftOf(code), draftOf(active)));

  const shareLinks = (from: ListingLocale) => {
    setLocal((current) => {
      const next = { ...current };
      for (const code of locales) next[code] = { ...draftOf(code), ...(code === active ? from : {}), supportUrl: from.supportUrl, marketingUrl: from.marketingUrl };
      return next;
    });
    markEdited(locales);
  };

  const setField = (field: ListingField, value: string) => {
    const changed = { ...draftOf(active), [field]: value };
    if ((field === "supportUrl" || field === "marketingUrl") && !keepsOwnLinks(active)) {
      shareLinks(changed);
      return;
    }
    setLocal((current) => ({ ...current, [active]: changed }));
    markEdited([active]);
  };

  // Pull, one at a time: one asked for meanwhile (a publish that ended while a pull copied the
  // screenshots) runs after it, so the rows end with the store's latest answer.
  const pull = async (ids: PullIds = {}, after: PullAfter = null) => {
    const appId = ids.appId ?? project.ascAppId;
    const versionId = ids.versionId ?? project.ascVersionId;
    if (!credentialId || !appId || !versionId) {
      setMessage({ tone: "error", text: "Link this project to an App Store app and editable version first." });
      return;
    }
    if (pulling.current) {
      pullNext.current = [ids, after];
      return;
    }
    pulling.current = true;
    setBusy("pull");
    setPullProgress({ label: "Loading the listing from App Store Connect", done: 0, total: 0 });
    // Edits reach the backend first, so the pull merges them instead of a later save overwriting it.
    await saveNow();
    try {
      const outcome = await pullAscListing({
        commands,
        backend: sb,
        storage: storageFunctions(backend),
        projectId,
        credentialId,
        appId,
        versionId,
        onProgress: (done, total) => setPullProgress({ label: "Copying screenshots from App Store Connect", done, total }),
      });
      uiStore.getState().updateProject(projectId, { locales: outcome.locales, status: "synced" });
      if (!outcome.locales.includes(active) && outcome.locales[0]) setActive(outcome.locales[0]);
      // After another ending of a publish its card says what happened; the pull only brings the rows up to date.
      if (after !== "job") setMessage({ tone: "success", text: after === "publish" ? "Published to App Store Connect." : outcome.summaries.message });
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
      setPullProgress(null);
      pulling.current = false;
      const next = pullNext.current;
      pullNext.current = null;
      if (next) void pullLatest.current(...next);
    }
  };
  pullRef.current = (after) => pull({}, after);
  pullNow.current = pull;
  pullLatest.current = pull;

  // Connection.
  const connect = async ({ credentialId: chosen, app, version }: ConnectChoice) => {
    setBusy("binding");
    try {
      await commands.bindAscProject({ projectId, credentialId: chosen });
      await sb.bindAsc({ projectId, appId: app.id, appName: app.name, bundleId: app.bundleId, platform: "IOS", versionId: version.id, versionString: version.versionString });
      uiStore.getState().updateProject(projectId, {
        ascAppId: app.id,
        ascAppName: app.name,
        ascBundleId: app.bundleId,
        ascPlatform: "IOS",
        ascVersionId: version.id,
        ascVersionString: version.versionString,
      });
      setCredentialId(chosen);
      setBusy(null);
      void pull({ appId: app.id, versionId: version.id });
    } catch (e) {
      setBusy(null);
      throw e;
    }
  };

  const createVersion = async (versionString: string, copyright: string) => {
    if (!credentialId || !project.ascAppId) throw new Error("Link this project to an App Store app and editable version first.");
    const runId = await sb.createRun({ projectId, kind: "create_version", provider: "apple" });
    try {
      await sb.updateRun({ syncRunId: runId, status: "running", summary: `Creating Apple version ${versionString}` });
      const version = await commands.createAscVersion({ credentialId, appId: project.ascAppId, versionString, copyright });
      await sb.setActiveVersion({
        projectId,
        remoteVersionId: version.id,
        versionString: version.versionString,
        state: version.state,
        editable: version.editable,
        isFirstVersion: firstVersion,
      });
      uiStore.getState().updateProject(projectId, { ascVersionId: version.id, ascVersionString: version.versionString, status: "draft" });
      await sb.updateRun({ syncRunId: runId, status: "completed", summary: `Apple version ${versionString} created` });
      setProblem(null);
      setMessage({ tone: "success", text: `Version ${versionString} created in Apple. Loading its transferred metadata…` });
      void pull({ appId: project.ascAppId, versionId: version.id });
    } catch (e) {
      await sb.updateRun({ syncRunId: runId, status: "failed", error: publishErrorText(e) }).catch(() => {});
      throw e;
    }
  };

  // Languages, translation and AI texts.
  const names = appStoreLocaleName;
  const addable = appStoreLocaleTable.map((l) => l.code).filter((code) => !locales.includes(code));

  const translateInto = async (targets: readonly string[]) => {
    const source = draftOf(primary);
    const result = await sb.translateListing({
      projectId,
      store: "apple",
      sourceLocale: primary,
      targetLocales: [...targets],
      fields: TRANSLATED_FIELDS.map((key) => ({ key, text: source[key] })),
    });
    setLocal((current) => {
      const next = { ...current };
      for (const { locale, fields } of result.results) {
        const merged = { ...(next[locale] ?? draftOf(locale)) };
        for (const { key, text } of fields) if ((TRANSLATED_FIELDS as readonly string[]).includes(key)) merged[key as ListingField] = text;
        next[locale] = merged;
      }
      return next;
    });
    markEdited(result.results.map((r) => r.locale));
    if (result.failed.length > 0) setMessage({ tone: "error", text: `Could not translate ${result.failed.map(names).join(", ")}. Try again.` });
  };

  const addLanguage = async (code: string, translate: boolean) => {
    setAdding(true);
    try {
      await sb.addLocale(projectId, code);
      uiStore.getState().updateProject(projectId, { locales: [...(project.locales ?? []), code] });
      setLocal((current) => (current[code] ? current : { ...current, [code]: blankListing(code, project.name) }));
      setActive(code);
      setMessage({ tone: "success", text: `${names(code)} added. It reaches Apple when you publish.` });
      if (translate) await translateInto([code]);
    } catch (e) {
      showError(e);
    } finally {
      setAdding(false);
    }
  };

  const generate = async () => {
    setBusy("ai");
    try {
      const result = await sb.generateApple({ projectId, brief: project.brief, locale: active, screenshotCount: artboardCount(project.document) });
      const parsed = appStoreCopySchema.safeParse(result);
      if (!parsed.success) {
        setMessage({ tone: "error", text: "AI returned text outside Apple limits. Nothing was changed. Please generate again." });
        return;
      }
      const changed = { ...draftOf(active) };
      for (const field of GENERATED_FIELDS) changed[field] = parsed.data[field as keyof typeof parsed.data] as string;
      setLocal((current) => ({ ...current, [active]: changed }));
      markEdited([active]);
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
    }
  };

  const resolve = async (field: string, resolution: "local" | "remote") => {
    try {
      const { draft } = await sb.resolveConflict({ projectId, locale: active, field, resolution });
      setLocal((current) => ({ ...current, [active]: draft }));
      setEdited((current) => {
        const next = new Set(current);
        next.delete(active);
        return next;
      });
    } catch (e) {
      showError(e);
    }
  };

  // Importing the App Store's screenshots as the phone target's design.
  const phoneTarget =
    design.storeTargets("apple").find((t) => t.family === "phone" && (project.targets ?? []).includes(t.id)) ?? findTarget("iphone-69-portrait")!;
  const phoneDesigned = targetDesigns.some((d) => d.target === phoneTarget.id && d.designs.some((x) => x.artboards.length > 0));
  const importSource = useMemo(
    () => importableShots(assets, "asc", phoneTarget.slot, primary, phoneTarget.maxScreenshots),
    [assets, phoneTarget, primary],
  );

  const importScreenshots = async () => {
    setImporting(true);
    try {
      const count = await importStoreShots({
        client: backend,
        sb,
        projectId,
        primary,
        target: phoneTarget,
        shots: importSource,
        designName: `${phoneTarget.label} from App Store`,
      });
      setMessage({ tone: "success", text: `Imported ${count} screenshots from App Store. Edit them in the Screenshots tab.` });
    } catch (e) {
      showError(e);
    } finally {
      setImporting(false);
    }
  };

  // Copying the Google Play phone design into the App Store's frames.
  const playPhone = design.storeTargets("play").find((t) => t.family === "phone");
  const appleDesigned = targetDesigns.some((d) => findTarget(d.target)?.store === "apple" && d.designs.some((x) => x.artboards.length > 0));
  const playDesign = playPhone ? targetDesigns.find((d) => d.target === playPhone.id)?.designs.find((x) => x.artboards.length > 0) : undefined;
  const copySource = playPhone && playDesign && !appleDesigned ? playPhone.label : null;

  const copyPlayDesign = async () => {
    if (!playPhone || !playDesign) return;
    setCopying(true);
    try {
      const count = await copyDesignInto({ sb, projectId, design: playDesign, from: playPhone, to: phoneTarget });
      setMessage({ tone: "success", text: `Copied ${count} screens from ${playPhone.label}. Edit them in the Screenshots tab.` });
    } catch (e) {
      showError(e);
    } finally {
      setCopying(false);
    }
  };

  // Derived state of the form.
  const activeDraft = effective(active);
  const issues = listingIssues(activeDraft);
  // Before the listing was first loaded the form holds no listing to judge.
  const pulled = (rows ?? []).some((r) => r.remoteFingerprint);
  const errorOf = (field: keyof ListingLocale) => (pulled ? issues.find((i) => i.field === field)?.message : undefined);
  // A counter turns red below its minimum only once there is a loaded listing to judge.
  const atLeast = (min: number) => (pulled ? { min } : {});
  const activeRow = rowsByLocale.get(active);
  const conflicts = activeRow?.conflictFields ?? [];
  const pulledListing = activeRow?.remoteSnapshotV2?.listing;
  const changedFields = pulledListing ? LISTING_FIELDS.filter((f) => effectiveListing(pulledListing, firstVersion)[f] !== activeDraft[f]) : [];
  const anyConflicts = (rows ?? []).some((r) => r.conflictFields.length > 0);
  const failing = locales.filter((code) => listingIssues(effective(code)).length > 0);
  const status = (code: string): LocaleStatus => {
    if (!pulled) return unloadedStatus(edited.has(code));
    if ((rowsByLocale.get(code)?.conflictFields.length ?? 0) > 0) return { label: "Conflict", tone: "red" };
    if (listingIssues(effective(code)).length > 0) return { label: "Needs fixing", tone: "red" };
    if (edited.has(code)) return { label: "Saving", tone: "amber" };
    return { label: "Saved", tone: "green" };
  };
  const links = ascConsoleLinks(project.ascAppId);
  const canPublish =
    Boolean(credentialId) && !problem && locales.some((code) => listingIssues(effective(code)).length === 0) && !anyConflicts && pulled && edited.size === 0;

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
    openSettings: () => uiStore.getState().openSettings(),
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

  const openSettings = () => uiStore.getState().openSettings();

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
          <section className="st-form" aria-label="apple-listing-fields" id="apple-listing-fields">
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
            <div className="st-form-row">
              <CounterField label="Name" value={activeDraft.name} {...atLeast(2)} max={30} error={errorOf("name")} onChange={(v) => setField("name", v)} />
              <CounterField label="Subtitle" value={activeDraft.subtitle} max={30} error={errorOf("subtitle")} onChange={(v) => setField("subtitle", v)} />
            </div>
            <CounterTextArea label="Promotional text" rows={3} max={170} value={activeDraft.promotionalText} error={errorOf("promotionalText")} onChange={(v) => setField("promotionalText", v)} />
            <CounterTextArea label="Description" rows={9} {...atLeast(10)} max={4000} value={activeDraft.description} error={errorOf("description")} onChange={(v) => setField("description", v)} />
            <CounterField label="Keywords" value={activeDraft.keywords} max={100} error={errorOf("keywords")} onChange={(v) => setField("keywords", v)} />
            <CounterField label="Support URL" value={activeDraft.supportUrl} error={errorOf("supportUrl")} footer={supportHint} onChange={(v) => setField("supportUrl", v)} />
            <CounterField label="Marketing URL" value={activeDraft.marketingUrl} error={errorOf("marketingUrl")} footer={marketingHint} onChange={(v) => setField("marketingUrl", v)} />
            {locales.length > 1 && (
              <Checkbox
                label="Same links in every language"
                checked={linksShared}
                onChange={(on) => {
                  if (on) {
                    setOwnLinks((s) => new Set([...s].filter((c) => c !== active)));
                    shareLinks(draftOf(active));
                  } else {
                    setOwnLinks((s) => new Set([...s, active]));
                  }
                }}
              />
            )}
            <CounterTextArea
              label="What’s new"
              rows={5}
              max={4000}
              value={activeDraft.whatsNew}
              disabled={firstVersion}
              error={errorOf("whatsNew")}
              {...(firstVersion ? { hint: "Only for updates after the first version." } : {})}
              onChange={(v) => setField("whatsNew", v)}
            />
          </section>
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
