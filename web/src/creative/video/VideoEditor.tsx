// The video editor: toolbar, saving state, the video list and the scene strip of one store's videos.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { useBackend, usePaginatedQuery, useQuery } from "../../backend";
import { firstFailure, useQueryState } from "../../backend/queryState";
import { systemWords } from "../../shared/ui/systemWords";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import { client } from "../../native/client";
import { assetSpecifications } from "../../shared/sync/syncSource";
import { MoreIcon } from "../../shared/ui/icons";
import {
  Button,
  confirmDialog,
  ContextMenu,
  EmptyState,
  FloatingToolbar,
  IconButton,
  Notice,
  ProgressMeter,
  promptDialog,
  SaveStateIndicator,
  Select,
  Slider,
  Tooltip,
  useCompactToolbar,
  type MenuAction,
  type SaveState,
} from "../../kit";
import { uiStore } from "../../store/uiStore";
import { designSceneLoader } from "../designScenes";
import { ExportDialog } from "./ExportDialog";
import { VideoPreview } from "./VideoPreview";
import { TemplateWizard } from "./TemplateWizard";
import { TextSuggestionDialog } from "./TextSuggestionDialog";
import { editorExportSequence } from "./exportSequence";
import { languageName } from "./fields";
import { SceneInspector } from "./SceneInspector";
import { SceneStrip } from "./SceneStrip";
import { moveScene } from "./inspectorEdits";
import { appleVideoFormats, type AppleFormat } from "./videoSettings";
import { VideoSettingsDialog } from "./VideoSettingsDialog";
import { videoLength, type VideoPurpose } from "../videoDocument";
import { backendUploads } from "../videoExport";
import {
  appearedVideo,
  availableMedia,
  draftKey,
  readCurrentVideo,
  readUnfinishedExport,
  unfinishedExportText,
  writeCurrentVideo,
  writeUnfinishedExport,
  isConflict,
  maxVideoLength,
  type MediaItem,
  NEW_VIDEO_NAME,
  purposeOfSize,
  type SourceWarning,
  unavailableSource,
  type VideoStore,
} from "./editorDocument";
import { MediaPicker, type DesignedTargetEntry } from "./MediaPicker";
import { chooseMedia, roleFilter, applyImported, type PickContext, type PickOutcome, type PickerRole } from "./mediaPicker";
import {
  appendDesignScenes,
  appendTitleCard,
  canAddScene,
  canAddTitleCard,
  moveSceneBefore,
  setTotalLength,
  type DesignArtboard,
} from "./sceneEdits";
import { useMediaImport, useMediaLibrary } from "./useMediaLibrary";
import { videoKeyAction } from "./videoKeys";
import { createVideoSession, type LiveVideo, type VideoSessionState } from "./videoSession";
import "../designer/designerColumns.css";
import "./videoEditor.css";

export interface VideoEditorProject {
  id: string;
  primaryLanguage: string;
  languages: readonly string[];
}

const PLAY_EXPORTED = "Video exported. Upload it to YouTube, then add the link to your Google Play listing.";

type EditorDialog = "settings" | "template" | "text" | "export";

export interface VideoEditorProps {
  store: VideoStore;
  purpose?: VideoPurpose;
  toolbarStart?: ReactNode;
  onEditDesign?: (target: string) => void;
  project: VideoEditorProject;
  /** The App Store video formats of the project's connection (replaceable in tests). */
  loadAppleFormats?: (projectId: string, purpose: VideoPurpose) => Promise<AppleFormat[]>;
}

interface Summary {
  documentId: string;
  name: string;
  width: number;
  height: number;
}

const NO_DESIGNS: DesignedTargetEntry[] = [];

const STORE_LABELS: Record<VideoStore, string> = {
  ads: "Ad videos",
  play: "Google Play",
  apple: "App Store",
};
const APPLE_KINDS: Record<VideoPurpose, string> = {
  preview: "App Preview",
  header: "Headers",
  search: "Search Results",
};

function kindLabel(store: VideoStore, purpose: VideoPurpose): string {
  return store === "ads" ? "Ad video" : store === "play" ? "Promo video" : APPLE_KINDS[purpose];
}

function saveState(s: VideoSessionState): {
  state: SaveState;
  message?: string;
} {
  if (s.saving) return { state: "saving" };
  if (s.error)
    return {
      state: isConflict(s.error) ? "conflict" : "error",
      message: s.error,
    };
  if (s.dirty) {
    return {
      state: "saving",
      message: s.draftFailed
        ? "Local draft could not be saved. Keep this window open and save to Talvoy."
        : `Draft saved on ${systemWords.thisComputer}`,
    };
  }
  return { state: "saved" };
}

async function appleFormatsOfProject(projectId: string, purpose: VideoPurpose): Promise<AppleFormat[]> {
  const credentialId = await client.getAscProjectCredential(projectId);
  if (!credentialId) throw new Error("No App Store Connect connection");
  return appleVideoFormats(await assetSpecifications(credentialId), purpose);
}

export function VideoEditor({
  store,
  purpose,
  toolbarStart,
  project,
  onEditDesign,
  loadAppleFormats = appleFormatsOfProject,
}: VideoEditorProps) {
  const backend = useBackend();
  const session = useMemo(
    () =>
      createVideoSession({
        backend,
        projectId: project.id,
        primaryLanguage: project.primaryLanguage,
        store,
        ...(store === "apple" && purpose ? { purpose } : {}),
      }),
    [backend, project.id, project.primaryLanguage, store, purpose],
  );
  useEffect(() => {
    // Mounting twice (as development checks do) must leave autosave and the draft running.
    session.attach();
    return () => session.dispose();
  }, [session]);
  const s = useStore(session.state);
  // The video on screen and an export under way outlive a restart, beside the draft.
  const keptKey = draftKey(project.id, store, store === "apple" ? purpose : undefined);
  const selectedId = s.selected?.id ?? null;
  const opened = useRef(false);
  useEffect(() => {
    // Until the first listing has chosen what to open, the empty start is not a choice.
    if (selectedId !== null) opened.current = true;
    if (opened.current) writeCurrentVideo(localStorage, keptKey, selectedId);
  }, [keptKey, selectedId]);
  const [unfinished, setUnfinished] = useState(() => readUnfinishedExport(localStorage, keptKey));

  const summaries = usePaginatedQuery<Summary>("creatives:summaries", { projectId: project.id, store }, { initialNumItems: 25 });
  const listed = summaries.results.filter((v) => store !== "apple" || !purpose || purposeOfSize(v.width, v.height) === purpose);
  const listedNames = listed.map((v) => v.name).join("\n");
  useEffect(() => session.setListedNames(listedNames ? listedNames.split("\n") : []), [session, listedNames]);

  const seen = useRef<string[] | null>(null);
  const listedIds = summaries.status === "LoadingFirstPage" ? null : listed.map((v) => v.documentId).join("\n");
  useEffect(() => {
    if (listedIds === null) return;
    const ids = listedIds ? listedIds.split("\n") : [];
    const now = session.state.getState();
    const id = appearedVideo(
      seen.current,
      ids,
      { bound: now.selected !== null, dirty: now.dirty, sceneCount: now.film.scenes.length },
      readCurrentVideo(localStorage, keptKey),
    );
    const first = seen.current === null;
    seen.current = ids;
    if (first) opened.current = true;
    if (id) void session.runBusy(() => session.open(id));
  }, [session, listedIds, keptKey]);

  const live = useQuery<LiveVideo | null>("creatives:current", s.selected ? { id: s.selected.id } : "skip");
  useEffect(() => session.takeRemote(live), [session, live, s.dirty, s.saving]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const now = session.state.getState();
      if (now.busy) return;
      const video = {
        hasScenes: now.film.scenes.length > 0,
        total: videoLength(now.film),
        playhead: now.playhead,
      };
      const action = videoKeyAction(e, e.target, video);
      if (!action) return;
      e.preventDefault();
      if (action.kind === "undo") session.undo();
      else if (action.kind === "redo") session.redo();
      else if (action.kind === "seek") session.state.setState({ playing: false, playhead: action.time });
      else session.state.setState({ playing: !now.playing });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [session]);

  const [picker, setPicker] = useState<PickerRole | null>(null);
  const [dialog, setDialog] = useState<EditorDialog | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [toolbarRef, compact] = useCompactToolbar();
  const [language, setLanguage] = useState(project.primaryLanguage);
  const languages = [...new Set([project.primaryLanguage, ...project.languages, language])];
  const library = useMediaLibrary(project.id, s.film, picker !== null || dialog === "settings" || dialog === "template");
  const mediaKey = library.media === null ? null : JSON.stringify(library.media);
  useEffect(() => {
    session.setMedia(mediaKey === null ? null : (JSON.parse(mediaKey) as MediaItem[]));
  }, [session, mediaKey]);
  const designsRead = useQueryState<DesignedTargetEntry[]>("designs:listDesignedTargets", picker ? { projectId: project.id } : "skip");
  const designs = designsRead.data ?? NO_DESIGNS;
  const importMedia = useMediaImport(project.id);
  const [appleFormats, setAppleFormats] = useState<AppleFormat[] | null | undefined>(undefined);
  const filmPurpose = s.film.purpose;
  useEffect(() => {
    if (store !== "apple" || dialog !== "settings") return;
    let current = true;
    loadAppleFormats(project.id, filmPurpose).then(
      (formats) => current && setAppleFormats(formats),
      () => current && setAppleFormats(null),
    );
    return () => {
      current = false;
    };
  }, [store, dialog, project.id, filmPurpose, loadAppleFormats]);
  const [exportLanguages, setExportLanguages] = useState<string[]>([]);
  const [toLibrary, setToLibrary] = useState(false);
  const [exportJob, setExportJob] = useState<string | null>(null);
  const [exportNotice, setExportNotice] = useState<string | null>(null);
  const sequence = useMemo(() => editorExportSequence(backendUploads(backend)), [backend]);
  useEffect(() => () => void sequence.dispose(), [sequence]);
  const mediaUrlsKey = JSON.stringify([...availableMedia(s.media ?? [])]);
  const mediaUrls = useMemo(() => Object.fromEntries(JSON.parse(mediaUrlsKey) as [string, string][]), [mediaUrlsKey]);
  const loadDesign = useMemo(() => designSceneLoader(backend, project.id), [backend, project.id]);
  const openExport = () => {
    setExportLanguages([language]);
    setDialog("export");
  };
  const endExport = () => {
    writeUnfinishedExport(localStorage, keptKey, null);
    setUnfinished(null);
  };
  const runExport = () =>
    session.runBusy(async () => {
      if (exportLanguages.length === 0) throw new Error("Select at least one export language.");
      session.state.setState({ playing: false });
      const now = session.state.getState();
      setUnfinished(null);
      writeUnfinishedExport(localStorage, keptKey, { name: now.name, startedAt: Date.now() });
      const urls = Object.fromEntries(availableMedia(now.media ?? []));
      const finished = await sequence.exportVideo({
        film: now.film,
        baseName: now.name,
        languages: exportLanguages,
        primaryLanguage: project.primaryLanguage,
        urls,
        loadDesign,
        cloud: toLibrary,
        projectId: project.id,
        onProgress: (f) => session.setProgress(f),
        onStatus: (text) => session.setProgress(session.state.getState().progress, text),
        currentId: setExportJob,
      }).finally(endExport);
      if (!finished) return;
      setDialog(null);
      setExportNotice(store === "play" ? PLAY_EXPORTED : "Video saved");
    });
  const openPlayListing = () => {
    const ui = uiStore.getState();
    ui.setProjectStoreTab(project.id, "google_play");
    ui.setProjectTab(project.id, "stores");
  };
  const activeScene = s.film.scenes.find((scene) => scene.id === s.activeSceneId) ?? s.film.scenes[0];
  const pickContext = (role: PickerRole): PickContext => ({
    role,
    activeScene,
    language,
    primaryLanguage: project.primaryLanguage,
    newId: () => crypto.randomUUID(),
  });
  const openPicker = (role: PickerRole) => {
    library.setFilter(roleFilter(role, activeScene));
    setPicker(role);
  };
  /** Applies a picker outcome; true when the picker should close. */
  const applyPick = (outcome: PickOutcome): boolean => {
    if (outcome.kind === "ignored") return false;
    if (outcome.kind === "refused") {
      session.state.setState({ error: outcome.message });
      return false;
    }
    session.commit(outcome.document, outcome.activeSceneId ?? session.state.getState().activeSceneId);
    return true;
  };
  const choose = (role: PickerRole, item: MediaItem) => {
    if (applyPick(chooseMedia(session.state.getState().film, item, pickContext(role)))) setPicker(null);
  };
  const importFile = (role: PickerRole, file: File) =>
    session.runBusy(async () => {
      const imported = await importMedia(file, (f) => session.setProgress(f));
      if (applyPick(applyImported(session.state.getState().film, imported, pickContext(role)))) setPicker(null);
    });
  const addDesign = (designId: string) =>
    session.runBusy(async () => {
      const entry = designs.find((d) => d.designId === designId);
      if (!entry) throw new Error("This design is no longer available.");
      const base = await backend.query<{
        artboards: { document: DesignArtboard }[];
      } | null>("designs:getBase", {
        projectId: project.id,
        target: entry.target,
      });
      const artboards = (base?.artboards ?? []).map((a) => a.document);
      const added = appendDesignScenes(session.state.getState().film, entry.target, artboards, () => crypto.randomUUID());
      if (!added.ok) throw new Error(added.message);
      session.commit(added.document, added.firstSceneId);
      setPicker(null);
    });

  const conflict = isConflict(s.error);
  useUnsavedWork(
    () => s.dirty || s.busy,
    () => (s.dirty && s.film.scenes.length > 0 ? session.save() : undefined),
    { reason: () => (exportJob ? "export" : session.unsavedReason()) },
  );

  const sourceWarning = unavailableSource(s.film, s.media, project.primaryLanguage);
  const replaceSource = (warning: SourceWarning) => {
    if (warning.kind === "music") return setDialog("settings");
    const scene = s.film.scenes[warning.sceneIndex];
    if (!scene) return;
    session.state.setState({ activeSceneId: scene.id, playing: false });
    setLanguage(warning.language);
    // The inspector shows the scene on the next paint; its first field then takes the focus.
    requestAnimationFrame(() => document.querySelector<HTMLElement>(".tv-video-inspector button, .tv-video-inspector input")?.focus());
  };
  const total = videoLength(s.film);
  const noScenes = s.film.scenes.length === 0;
  const mediaLoading = s.media === null;
  const saved = s.selected !== null && !s.dirty;
  const indicator = saveState(s);

  const openVideo = async (id: string | null) => {
    if (
      s.dirty &&
      !(await confirmDialog({
        title: "Videos",
        message: "Discard unsaved video changes?",
        confirmLabel: "Discard",
      }))
    )
      return;
    await session.open(id).catch((error: unknown) =>
      session.state.setState({
        error: String((error as Error).message ?? error),
      }),
    );
  };
  const deleteVideo = async () => {
    const bound = s.selected;
    if (!bound) return;
    const ok = await confirmDialog({
      title: `Delete "${s.name}"?`,
      message: "Only this video is deleted. Exported files stay in Asset Library.",
      confirmLabel: "Delete",
      destructive: true,
    });
    if (!ok) return;
    await session.runBusy(async () => {
      await backend.mutation("creatives:remove", { id: bound.id });
      await session.open(null);
    });
  };

  const canSave = !(s.busy || sourceWarning !== null || noScenes || saved);
  const moreActions: MenuAction[] = [
    {
      label: "Start with a template",
      run: () => setDialog("template"),
      disabled: s.busy,
    },
    {
      label: "Add title card",
      run: () => addTitleCard(),
      disabled: s.busy || !canAddTitleCard(s.film),
    },
    ...(compact ? [{ label: "Save", run: () => void session.save(), disabled: !canSave }] : []),
    { label: "New video", run: () => void openVideo(null), disabled: s.saving },
    { label: "Duplicate", run: () => session.duplicate(), disabled: noScenes },
    {
      label: "Delete video",
      run: () => void deleteVideo(),
      disabled: !s.selected || s.busy,
      danger: true,
    },
  ];

  const addTitleCard = () => {
    const added = appendTitleCard(s.film, crypto.randomUUID());
    if (added.ok) session.commit(added.document, added.scene.id);
  };
  const rename = async () => {
    const name = await promptDialog({
      title: "Rename video",
      value: s.name,
      confirmLabel: "Done",
      maxLength: 120,
    });
    if (name !== null && name.trim() !== "") session.rename(name.trim());
  };

  return (
    <div className="tv-video-editor">
      <div
        ref={toolbarRef}
        role="toolbar"
        aria-label="Video editor"
        style={{
          display: "flex",
          gap: 8,
          alignItems: "center",
          padding: 8,
          flexWrap: "wrap",
        }}
      >
        {toolbarStart}
        <Select
          aria-label="Videos"
          value={s.selected?.id ?? ""}
          disabled={s.busy || s.saving}
          onChange={(e) => void openVideo(e.target.value || null)}
        >
          <option value="">{s.selected ? NEW_VIDEO_NAME : s.name}</option>
          {s.selected && !listed.some((v) => v.documentId === s.selected!.id) && <option value={s.selected.id}>{s.name}</option>}
          {listed.map((v) => (
            <option key={v.documentId} value={v.documentId}>
              {v.name}
            </option>
          ))}
        </Select>
        <SaveStateIndicator {...indicator} />
        <Button size="sm" variant="secondary" disabled={s.history.undo.length === 0} onClick={() => session.undo()}>
          Undo
        </Button>
        <Button size="sm" variant="secondary" disabled={s.history.redo.length === 0} onClick={() => session.redo()}>
          Redo
        </Button>
        <Select aria-label="Language" value={language} onChange={(e) => setLanguage(e.target.value)}>
          {languages.map((code) => (
            <option key={code} value={code}>
              {languageName(code)}
            </option>
          ))}
        </Select>
        <Tooltip label="Help with text">
          <Button size="sm" variant="secondary" disabled={s.busy || noScenes} onClick={() => setDialog("text")}>
            AI
          </Button>
        </Tooltip>
        <IconButton
          label="More"
          onClick={(e) => {
            const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
            setMenu({ x: rect.left, y: rect.bottom });
          }}
        >
          <MoreIcon />
        </IconButton>
        {!compact && (
          <Button size="sm" disabled={!canSave} onClick={() => void session.save()}>
            {saved ? "Saved" : "Save"}
          </Button>
        )}
        <Button size="sm" disabled={s.busy || mediaLoading || sourceWarning !== null || noScenes} onClick={openExport}>
          Export video
        </Button>
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={moreActions} onClose={() => setMenu(null)} />}
      <div className="tv-video-title">
        <strong>{s.name}</strong>
        <Button size="sm" variant="secondary" onClick={() => void rename()}>
          Rename video
        </Button>
        <span className="tv-meta">
          {STORE_LABELS[store]} · {kindLabel(store, s.film.purpose)} · {s.film.width} × {s.film.height}
        </span>
        <Button size="sm" variant="secondary" onClick={() => setDialog("settings")}>
          Video settings
        </Button>
      </div>
      <div className="tv-video-notices">
        {conflict && (
          <div role="alert" className="tv-notice tv-notice-error">
            <p className="tv-notice-text">{s.error}</p>
            <div className="tv-actions">
              <Button size="sm" onClick={() => void session.loadLatest()}>
                Load latest
              </Button>
              <Button size="sm" variant="secondary" onClick={() => void session.save(true)}>
                Save a copy
              </Button>
            </div>
          </div>
        )}
        {!conflict && s.error && (
          <p role="alert" className="tv-notice tv-notice-error">
            {s.error}
          </p>
        )}
        {sourceWarning && (
          <div role="alert" className="tv-notice tv-notice-warning">
            <span className="tv-notice-text">{sourceWarning.message}</span>{" "}
            <Button size="sm" variant="secondary" onClick={() => replaceSource(sourceWarning)}>
              Replace source
            </Button>
          </div>
        )}
        {s.busy && (
          <Notice
            action={
              exportJob ? (
                <Button size="sm" variant="secondary" onClick={() => void sequence.cancel(exportJob)}>
                  Cancel
                </Button>
              ) : undefined
            }
          >
            <ProgressMeter share={s.progress} phase={s.status ?? "Processing"} label="Progress" />
          </Notice>
        )}
        {unfinished && !s.busy && (
          <Notice
            tone="warning"
            onDismiss={endExport}
            action={
              <Button size="sm" variant="secondary" disabled={noScenes || sourceWarning !== null || mediaLoading} onClick={openExport}>
                Export again
              </Button>
            }
          >
            {unfinishedExportText(unfinished.name)}
          </Notice>
        )}
        {exportNotice && !s.busy && (
          <Notice
            tone="success"
            onDismiss={() => setExportNotice(null)}
            action={
              store === "play" ? (
                <Button size="sm" variant="secondary" onClick={openPlayListing}>
                  Open Google Play listing
                </Button>
              ) : undefined
            }
          >
            {exportNotice}
          </Notice>
        )}
      </div>
      <div className="tv-video-body">
        <div className="tv-video-main">
          {/* The empty video's stage and the film's are two elements: when the first scene comes, the
              focus on the empty state's "Add scene" goes to the one of the strip (alike by data-like), which stays. */}
          <div key={noScenes ? "empty" : "film"} className="tv-video-stage dz-backdrop">
            {noScenes && mediaLoading && <p className="tv-video-hint">Processing</p>}
            {noScenes && !mediaLoading && (
              <EmptyState
                title="Make your first video"
                description="Start with an app recording, an image or one of your screenshot designs."
                action={
                  <div className="tv-video-actions">
                    <Button size="sm" variant="secondary" disabled={s.busy} onClick={() => setDialog("template")}>
                      Start with a template
                    </Button>
                    <Button size="sm" aria-label="Add scene to start the video" data-like="Add scene" disabled={s.busy || !canAddScene(s.film)} onClick={() => openPicker("scene")}>
                      Add scene
                    </Button>
                  </div>
                }
              />
            )}
            {!noScenes && !mediaLoading && (
              <section aria-label="Live preview" className="tv-video-preview">
                <VideoPreview
                  film={s.film}
                  language={language}
                  primaryLanguage={project.primaryLanguage}
                  urls={mediaUrls}
                  time={s.playhead}
                  playing={s.playing}
                  loadDesign={loadDesign}
                  onTime={(playhead) => session.state.setState({ playhead })}
                  onEnd={() => session.state.setState({ playing: false })}
                  onError={(error) => session.state.setState({ error, playing: false })}
                />
              </section>
            )}
            {!noScenes && (
              <FloatingToolbar className="tv-video-transport">
                <Button
                  size="sm"
                  disabled={mediaLoading}
                  onClick={() =>
                    session.state.setState(
                      s.playing ? { playing: false } : { playing: true, ...(s.playhead >= total - 1e-6 ? { playhead: 0 } : {}) },
                    )
                  }
                >
                  {s.playing ? "Pause" : "Preview video"}
                </Button>
                <span className="tv-meta">Live preview</span>
                <Slider
                  label="Video position"
                  min={0}
                  max={total}
                  step={1 / 30}
                  value={Math.min(s.playhead, total)}
                  format={(time) => `${time.toFixed(1)} s`}
                  onChange={(playhead) => session.state.setState({ playing: false, playhead })}
                />
              </FloatingToolbar>
            )}
          </div>
          <SceneStrip
            state={s}
            language={language}
            primaryLanguage={project.primaryLanguage}
            media={s.media ?? []}
            max={maxVideoLength(store)}
            total={total}
            onAdd={() => openPicker("scene")}
            onSelect={(id, playhead) =>
              session.state.setState({
                activeSceneId: id,
                playing: false,
                playhead,
              })
            }
            onLength={(n) => session.commit(setTotalLength(s.film, n))}
            onMove={(from, to) => session.commit(moveSceneBefore(s.film, from, to), from)}
            onStep={(id, by) => session.commit(moveScene(s.film, id, by), id)}
          />
        </div>
        <div className="tv-video-side dz-inspector">
          <SceneInspector
            film={s.film}
            scene={activeScene}
            index={activeScene ? s.film.scenes.indexOf(activeScene) : 0}
            media={s.media ?? []}
            language={language}
            primaryLanguage={project.primaryLanguage}
            busy={s.busy}
            onCommit={(doc, id) => session.commit(doc, id ?? null)}
            onPick={openPicker}
            {...(onEditDesign ? { onEditDesign } : {})}
          />
        </div>
      </div>
      {dialog === "template" && (
        <TemplateWizard
          store={store}
          film={s.film}
          name={s.name}
          language={language}
          media={library.media ?? []}
          canLoadMore={library.canLoadMore}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onLoadMore={library.loadMore}
          onImport={(file) => void importFile("scene", file)}
          onCreate={(doc, first) => {
            session.commit(doc, first);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "text" && (
        <TextSuggestionDialog
          backend={backend}
          projectId={project.id}
          film={s.film}
          languages={languages}
          language={language}
          primaryLanguage={project.primaryLanguage}
          onApply={(doc) => {
            session.commit(doc);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "export" && (
        <ExportDialog
          store={store}
          film={s.film}
          languages={languages}
          chosen={exportLanguages}
          library={toLibrary}
          playhead={s.playhead}
          busy={s.busy}
          progress={s.progress}
          jobRunning={exportJob !== null}
          onChosen={setExportLanguages}
          onLibrary={setToLibrary}
          onPoster={(posterTime) => session.commit({ ...s.film, posterTime })}
          onExport={() => void runExport()}
          onCancel={() => void sequence.cancel(exportJob)}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "settings" && (
        <VideoSettingsDialog
          store={store}
          film={s.film}
          name={s.name}
          media={library.media ?? []}
          appleFormats={appleFormats}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onRename={(name) => session.rename(name)}
          onCommit={(doc) => session.commit(doc)}
          onFormatCopy={(size) => session.formatCopy(size)}
          onChooseMusic={() => {
            setDialog(null);
            openPicker("music");
          }}
          onImport={(file) => void importFile("music", file)}
          onClose={() => setDialog(null)}
        />
      )}
      {picker && (
        <MediaPicker
          role={picker}
          film={s.film}
          media={library.media ?? []}
          filter={library.filter}
          search={library.search}
          canLoadMore={library.canLoadMore}
          designs={designs}
          failure={firstFailure([designsRead, library.sourcesRead])}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onFilter={library.setFilter}
          onSearch={library.setSearch}
          onLoadMore={library.loadMore}
          onChoose={(item) => choose(picker, item)}
          onImport={(file) => void importFile(picker, file)}
          onDesign={(id) => void addDesign(id)}
          onClose={() => setPicker(null)}
        />
      )}
    </div>
  );
}
