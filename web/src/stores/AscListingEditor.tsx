// The App Store listing editor: connection, version watching, drafts with autosave, checks and
// conflicts, languages, AI texts, pulls, screenshots per device, history and the way to publish.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useBackend, useQuery } from "../backend/hooks";
import type { EditorAsset, PagesList, StoreListingRow, SyncRun, TargetDesigns } from "../backend/storeRecords";
import { openExternal } from "../errors/openExternal";
import { TranslateDialog } from "../shared/ui/TranslateDialog";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { ContextMenu } from "../kit/ContextMenu";
import { Notice, StatusDot } from "../kit/status";
import { Tooltip } from "../kit/Tooltip";
import { client as defaultCommands } from "../native/client";
import type { CommandOperations } from "../native/operations";
import type { AscVersionSummary, CredentialSummary, ListingLocale } from "../native/types";
import { hostedPageUrl } from "../store/identity";
import { uiStore, type UiProject } from "../store/uiStore";
import { findTarget } from "../shared/design/targets";
import { storageFunctions, storeBackend } from "../shared/stores/storeBackend";
import { AscConnectDialog, type ConnectChoice } from "./AscConnectDialog";
import { AscPublishDialog } from "./AscPublishDialog";
import { pullAscListing } from "./ascPull";
import { hasReleasedVersion, latestVersion, nextVersionString, versionFinding, type VersionProblem } from "./ascVersions";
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
  type LocaleStatus,
} from "./listingPieces";
import {
  appStoreCopySchema,
  blankListing,
  effectiveListing,
  isSavableDraft,
  LISTING_FIELDS,
  listingIssues,
  sameListing,
  type ListingField,
} from "../shared/stores/listingRules";
import { lastPublishedAt, publishErrorText } from "./publishShared";
import { appStoreLocaleName, appStoreLocaleTable, toAppStoreLocale, toAppStoreLocales } from "../shared/stores/storeLocales";

export const AUTOSAVE_DELAY_MS = 700;

/** The theme a copied design starts from when its source keeps none. */

type Busy = "ai" | "pull" | "binding" | null;
type Tone = "success" | "warning" | "error";
type Message = { tone: Tone; text: string } | null;

const TRANSLATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "promotionalText", "description", "keywords", "whatsNew"];
const GENERATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "description", "promotionalText", "keywords"];

export interface AscListingEditorProps {
  project: UiProject;
  commands?: CommandOperations;
  design?: DesignServices;
  now?: () => number;
}

const sameLinks = (a: ListingLocale, b: ListingLocale) => a.supportUrl === b.supportUrl && a.marketingUrl === b.marketingUrl;
const withoutSlash = (url: string) => url.trim().replace(/\/$/, "");

function artboardCount(document: unknown): number {
  const artboards = (document as { artboards?: { excluded?: boolean }[] } | null)?.artboards;
  return Array.isArray(artboards) ? artboards.filter((a) => !a.excluded).length : 5;
}

export function AscListingEditor({ project, commands = defaultCommands, design = designServices, now = Date.now }: AscListingEditorProps) {
  const backend = useBackend();
  const sb = useMemo(() => storeBackend(backend), [backend]);
  const projectId = project.id;
  const rows = useQuery<StoreListingRow[]>(api.storeListings.byProject, { projectId });
  const runs = useQuery<SyncRun[]>(api.syncRuns.history, { projectId }) ?? [];
  const pages = useQuery<PagesList>(api.pages.list, { projectId });
  const targetDesigns = useQuery<TargetDesigns[]>(api.designs.listTargets, { projectId }) ?? [];
  const listedAssets = useQuery<EditorAsset[]>(api.assets.listEditorAssets, { projectId });
  const assets = useMemo(() => listedAssets ?? [], [listedAssets]);

  const [credentials, setCredentials] = useState<CredentialSummary[] | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);
  const [released, setReleased] = useState<"unknown" | "yes" | "no">("unknown");
  const [problem, setProblem] = useState<VersionProblem | null>(null);
  const [latest, setLatest] = useState<AscVersionSummary | null>(null);
  const [local, setLocal] = useState<Record<string, ListingLocale>>({});
  const [edited, setEdited] = useState<ReadonlySet<string>>(new Set());
  const [ownLinks, setOwnLinks] = useState<ReadonlySet<string>>(new Set());
  const [busy, setBusy] = useState<Busy>(null);
  const [pullProgress, setPullProgress] = useState<{ label: string; done: number; total: number } | null>(null);
  const [message, setMessage] = useState<Message>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"connect" | "publish" | "newVersion" | "translate" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [active, setActive] = useState(() => toAppStoreLocale(project.primaryLocale ?? "") ?? project.primaryLocale ?? "en-US");
  const [changes, setChanges] = useState(0);
  const [importing, setImporting] = useState(false);
  const [copying, setCopying] = useState(false);
  const [adding, setAdding] = useState(false);
  const [failedChange, setFailedChange] = useState(-1);
  const movedTo = useRef(new Set<string>());
  const supportFilled = useRef(false);

  const showError = useCallback((error: unknown) => setMessage({ tone: "error", text: publishErrorText(error) }), []);
  const firstVersion = released === "no";
  const connected = Boolean(project.ascAppId && project.ascVersionId);

  // Opening: credentials offered and the one bound to the project.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getAscProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        const offered = list.filter((c) => c.kind === "app_store_connect" && c.configured);
        setCredentials(offered);
        setCredentialId(bound && offered.some((c) => c.id === bound) ? bound : (offered.at(-1)?.id ?? null));
      },
      (e) => live && showError(e),
    );
    return () => {
      live = false;
    };
  }, [commands, projectId, showError]);

  // Rows replace local drafts of locales without unsaved edits; blank drafts when nothing is stored.
  const rowsByLocale = useMemo(() => new Map((rows ?? []).map((r) => [r.locale, r])), [rows]);
  const editedRef = useRef(edited);
  editedRef.current = edited;
  useEffect(() => {
    if (!rows) return;
    setLocal((current) => {
      const next = { ...current };
      for (const row of rows) if (!editedRef.current.has(row.locale)) next[row.locale] = row.draftV2;
      if (rows.length === 0 && Object.keys(current).length === 0) {
        for (const code of toAppStoreLocales(project.locales ?? [])) next[code] = blankListing(code, project.name);
      }
      return next;
    });
  }, [rows, project.locales, project.name]);

  const locales = useMemo(() => {
    const listed: string[] = [];
    for (const code of [...toAppStoreLocales(project.locales ?? []), ...Object.keys(local), ...rowsByLocale.keys()]) {
      if (!listed.includes(code)) listed.push(code);
    }
    return listed;
  }, [project.locales, local, rowsByLocale]);
  const primary = toAppStoreLocale(project.primaryLocale ?? "") ?? locales[0] ?? "en-US";
  const draftOf = useCallback(
    (code: string) => local[code] ?? rowsByLocale.get(code)?.draftV2 ?? blankListing(code, project.name),
    [local, rowsByLocale, project.name],
  );
  const effective = useCallback((code: string) => effectiveListing(draftOf(code), firstVersion), [draftOf, firstVersion]);

  const markEdited = useCallback((codes: readonly string[]) => {
    setEdited((current) => new Set([...current, ...codes]));
    setChanges((n) => n + 1);
  }, []);

  const pullNow = useRef<(ids?: { appId?: string | undefined; versionId?: string | undefined }, afterPublish?: boolean) => Promise<void>>(async () => {});

  // Moving the project to another version, then pulling it.
  const moveTo = useCallback(
    async (version: AscVersionSummary) => {
      try {
        await sb.bindAsc({
          projectId,
          appId: project.ascAppId ?? "",
          appName: project.ascAppName ?? "",
          bundleId: project.ascBundleId ?? "",
          platform: "IOS",
          versionId: version.id,
          versionString: version.versionString,
        });
        uiStore.getState().updateProject(projectId, { ascVersionId: version.id, ascVersionString: version.versionString });
        setProblem(null);
        setMessage({
          tone: "success",
          text: project.ascVersionString
            ? `This project now shows version ${version.versionString}, the latest on Apple.`
            : `This project now points at version ${version.versionString}.`,
        });
        await pullNow.current({ appId: project.ascAppId, versionId: version.id });
      } catch (e) {
        showError(e);
      }
    },
    [sb, projectId, project.ascAppId, project.ascAppName, project.ascBundleId, project.ascVersionString, showError],
  );

  // Version watching for the project's app.
  const [versionsKey, setVersionsKey] = useState(0);
  useEffect(() => {
    if (!credentialId || !project.ascAppId) return;
    let live = true;
    commands.listAscVersions({ credentialId, appId: project.ascAppId }).then(
      (versions) => {
        if (!live) return;
        setReleased(hasReleasedVersion(versions) ? "yes" : "no");
        setLatest(latestVersion(versions));
        const finding = versionFinding(
          versions,
          { versionId: project.ascVersionId, versionString: project.ascVersionString },
          (id) => movedTo.current.has(id),
        );
        if (finding.kind === "move") {
          movedTo.current.add(finding.to.id);
          void moveTo(finding.to);
        } else {
          setProblem(finding.kind === "problem" ? finding.problem : null);
        }
      },
      (e) => {
        if (!live) return;
        showError(e);
        setReleased("unknown");
        setProblem(null);
      },
    );
    return () => {
      live = false;
    };
  }, [commands, credentialId, project.ascAppId, project.ascVersionId, project.ascVersionString, versionsKey, moveTo, showError]);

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
  }, [supportAddress, rows, locales, draftOf, markEdited]);

  // Autosave: the edited locales whose drafts may be saved, 700 ms after the last change.
  // Saving runs beside the other work (a pull, AI texts), so it keeps its own mark.
  const [saving, setSaving] = useState(false);
  const latestLocal = useRef(local);
  latestLocal.current = local;
  const saveNow = useCallback(async () => {
    const pending = [...editedRef.current].filter((code) => latestLocal.current[code] && isSavableDraft(effective(code)));
    if (pending.length === 0) return;
    const saved = pending.map((code) => ({ code, draft: effective(code) }));
    const at = changes;
    setSaving(true);
    try {
      for (const { code, draft } of saved) {
        await sb.saveDraft({ projectId, locale: code, expectedRevision: rowsByLocale.get(code)?.revision ?? 0, draft });
      }
      setEdited((current) => {
        const next = new Set(current);
        for (const { code, draft } of saved) {
          const now = latestLocal.current[code];
          if (now && sameListing(effectiveListing(now, firstVersion), draft)) next.delete(code);
        }
        return next;
      });
    } catch (e) {
      setFailedChange(at);
      showError(e);
    } finally {
      setSaving(false);
    }
  }, [effective, changes, sb, projectId, rowsByLocale, firstVersion, showError]);

  useEffect(() => {
    if (saving || changes === failedChange) return;
    const due = [...edited].some((code) => local[code] && isSavableDraft(effective(code)));
    if (!due) return;
    const timer = setTimeout(() => void saveNow(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [saving, changes, failedChange, edited, local, effective, saveNow]);

  useUnsavedWork(
    () => saving || [...editedRef.current].some((code) => latestLocal.current[code] !== undefined),
    () => saveNow(),
    { flushOnUnmount: true },
  );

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

  // Pull.
  const pull = async (ids: { appId?: string | undefined; versionId?: string | undefined } = {}, afterPublish = false) => {
    const appId = ids.appId ?? project.ascAppId;
    const versionId = ids.versionId ?? project.ascVersionId;
    if (!credentialId || !appId || !versionId) {
      setMessage({ tone: "error", text: "Link this project to an App Store app and editable version first." });
      return;
    }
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
      setMessage({ tone: "success", text: afterPublish ? "Published to App Store Connect." : outcome.summaries.message });
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
      setPullProgress(null);
    }
  };
  pullNow.current = pull;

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
  const errorOf = (field: keyof ListingLocale) => issues.find((i) => i.field === field)?.message;
  const activeRow = rowsByLocale.get(active);
  const conflicts = activeRow?.conflictFields ?? [];
  const pulledListing = activeRow?.remoteSnapshotV2?.listing;
  const changedFields = pulledListing ? LISTING_FIELDS.filter((f) => effectiveListing(pulledListing, firstVersion)[f] !== activeDraft[f]) : [];
  const pulled = (rows ?? []).some((r) => r.remoteFingerprint);
  const anyConflicts = (rows ?? []).some((r) => r.conflictFields.length > 0);
  const failing = locales.filter((code) => listingIssues(effective(code)).length > 0);
  const status = (code: string): LocaleStatus => {
    if ((rowsByLocale.get(code)?.conflictFields.length ?? 0) > 0) return { label: "Conflict", tone: "red" };
    if (listingIssues(effective(code)).length > 0) return { label: "Needs fixing", tone: "red" };
    if (edited.has(code)) return { label: "Saving", tone: "amber" };
    return { label: "Saved", tone: "green" };
  };
  const links = ascConsoleLinks(project.ascAppId);
  const canPublish =
    Boolean(credentialId) && !problem && locales.some((code) => listingIssues(effective(code)).length === 0) && !anyConflicts && pulled && edited.size === 0;

  const guidance = ((): { text: string; action?: { label: string; run: () => void }; locked?: boolean } | null => {
    if (!rows) return null;
    if (!credentialId) return { text: "Next: reconnect this project to its Apple connection." };
    if (problem) {
      const { version, state, editableCount, latestVersion: latestString, inFlight } = problem;
      if (editableCount === 0 && inFlight) {
        return {
          text: `Version ${version} is ${state}, and ${inFlight.version} is ${inFlight.state}. Apple allows one version in progress, so the next one can start after ${inFlight.version} is released or rejected.`,
          ...(links ? { action: { label: "Open App Store Connect", run: () => void openExternal(links.version) } } : {}),
          locked: true,
        };
      }
      if (editableCount === 0) {
        const text =
          version === latestString
            ? `Version ${version} is ${state} on Apple and can no longer be changed. Create a new version to carry on.`
            : `Apple is on version ${latestString} now, and ${version} can no longer be changed. Create a new version to carry on.`;
        return { text, action: { label: "New version", run: () => setDialog("newVersion") }, locked: true };
      }
      return {
        text: `Version ${version} is ${state} on Apple and can no longer be changed. Pick one of the ${editableCount} versions in progress.`,
        action: { label: "Pick version", run: () => setDialog("connect") },
        locked: true,
      };
    }
    if (!pulled) return { text: "Next: click Refresh to load the listing from Apple." };
    if (anyConflicts) return { text: "Resolve the conflicts below before publishing." };
    if (failing.includes(active)) return { text: "Next: fix the red fields below." };
    if (failing.length > 0) return { text: `${failing.map(names).join(", ")} will be left out until their red fields are filled in.` };
    return null;
  })();

  const deviceRows = designDeviceRows({
    store: "apple",
    targets: design.storeTargets("apple"),
    projectTargets: project.targets ?? [],
    targetDesigns,
    publishedAt: lastPublishedAt(runs, "apple"),
    liveTypes: (rowsByLocale.get(active)?.remoteSnapshotV2?.screenshots ?? []).map((s) => s.displayType),
  });

  const openSettings = () => uiStore.getState().openSettings();

  const toolbar = connected ? (
    <>
      <Tooltip label={`${project.ascBundleId ?? ""} · Connected`}>
        <span className="st-app-chip" tabIndex={0}>
          <StatusDot tone="green" label="Connected" />
          {project.ascAppName} {project.ascVersionString}
        </span>
      </Tooltip>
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
              <CounterField label="Name" value={activeDraft.name} min={2} max={30} error={errorOf("name")} onChange={(v) => setField("name", v)} />
              <CounterField label="Subtitle" value={activeDraft.subtitle} max={30} error={errorOf("subtitle")} onChange={(v) => setField("subtitle", v)} />
            </div>
            <CounterTextArea label="Promotional text" rows={3} max={170} value={activeDraft.promotionalText} error={errorOf("promotionalText")} onChange={(v) => setField("promotionalText", v)} />
            <CounterTextArea label="Description" rows={9} min={10} max={4000} value={activeDraft.description} error={errorOf("description")} onChange={(v) => setField("description", v)} />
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
            <ChecksPanel issues={issues} localeName={names(active)} />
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
            <HistoryPanel runs={runs} />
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
            setVersionsKey((k) => k + 1);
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
          onPublished={() => void pull({}, true)}
        />
      )}
    </ToolbarLayout>
  );
}

/** The hint under a link field: using the hosted page, a ready page to use, or a way to make one. */
function hostedHint(value: string, address: string | null, exists: boolean, kind: "support" | "website", use: (url: string) => void) {
  const openPages = () => uiStore.getState().setProjectTab(uiStore.getState().activeProjectId ?? "", "pages");
  if (address && withoutSlash(value) === withoutSlash(address)) {
    return <span className="st-link-hint">{kind === "support" ? "Using your hosted page" : "Using your website"}</span>;
  }
  if (address) {
    return (
      <span className="st-link-hint">
        {kind === "support" ? "Hosted page ready" : "Website ready"}{" "}
        <Button size="sm" variant="ghost" onClick={() => use(address)}>
          Use it
        </Button>
      </span>
    );
  }
  const label = kind === "support" ? (exists ? "Publish support page" : "Create support page") : exists ? "Publish website" : "Create a website";
  return (
    <Button size="sm" variant="ghost" onClick={openPages}>
      {label}
    </Button>
  );
}

