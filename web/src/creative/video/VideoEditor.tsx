// The video editor of one store's videos: its session and keys, the toolbar, the name line, the notices,
// the stage, the scene strip, the inspector and the dialogs.
import { useMemo, useState, type ReactNode } from "react";
import { designSceneLoader } from "../designScenes";
import { SceneInspector } from "./SceneInspector";
import { SceneStrip } from "./SceneStrip";
import { moveScene } from "./inspectorEdits";
import { videoLength, type VideoPurpose } from "../videoDocument";
import { maxVideoLength, unavailableSource, type SourceWarning, type VideoStore } from "./editorDocument";
import { EditorDialogs, type EditorDialog } from "./EditorDialogs";
import { useSaveBeforeLeaving } from "./editorSaving";
import { moveSceneBefore, setTotalLength } from "./sceneEdits";
import { appleFormatsOfProject, useAppleFormats, type AppleFormatsLoader } from "./useAppleFormats";
import { useEditorSession } from "./useEditorSession";
import { useScenePicking } from "./useScenePicking";
import { useVideoExport } from "./useVideoExport";
import { useVideoKeys } from "./useVideoKeys";
import { VideoNameLine } from "./VideoNameLine";
import { VideoNotices } from "./VideoNotices";
import { VideoStage } from "./VideoStage";
import { VideoToolbar } from "./VideoToolbar";
import "../designer/designerColumns.css";
import "./videoEditor.css";

export interface VideoEditorProject {
  id: string;
  primaryLanguage: string;
  languages: readonly string[];
}

export interface VideoEditorProps {
  store: VideoStore;
  purpose?: VideoPurpose;
  toolbarStart?: ReactNode;
  onEditDesign?: (target: string) => void;
  project: VideoEditorProject;
  /** The App Store video formats of the project's connection (replaceable in tests). */
  loadAppleFormats?: AppleFormatsLoader;
}

export function VideoEditor({
  store,
  purpose,
  toolbarStart,
  project,
  onEditDesign,
  loadAppleFormats = appleFormatsOfProject,
}: VideoEditorProps) {
  const { backend, session, s, keptKey, listed } = useEditorSession({
    projectId: project.id,
    primaryLanguage: project.primaryLanguage,
    store,
    purpose,
  });
  useVideoKeys(session);

  const [dialog, setDialog] = useState<EditorDialog | null>(null);
  const [language, setLanguage] = useState(project.primaryLanguage);
  const languages = [...new Set([project.primaryLanguage, ...project.languages, language])];
  const activeScene = s.film.scenes.find((scene) => scene.id === s.activeSceneId) ?? s.film.scenes[0];
  const picking = useScenePicking({
    backend,
    session,
    projectId: project.id,
    primaryLanguage: project.primaryLanguage,
    film: s.film,
    activeScene,
    language,
    browsing: dialog === "settings" || dialog === "template",
  });
  const appleFormats = useAppleFormats(loadAppleFormats, project.id, s.film.purpose, store === "apple" && dialog === "settings");
  const loadDesign = useMemo(() => designSceneLoader(backend, project.id), [backend, project.id]);
  const exporting = useVideoExport({
    backend,
    session,
    store,
    projectId: project.id,
    primaryLanguage: project.primaryLanguage,
    keptKey,
    loadDesign,
    language,
    openDialog: () => setDialog("export"),
    closeDialog: () => setDialog(null),
  });
  useSaveBeforeLeaving(session, s, exporting.exportJob);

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

  return (
    <div className="tv-video-editor">
      <VideoToolbar
        backend={backend}
        session={session}
        s={s}
        listed={listed}
        toolbarStart={toolbarStart}
        language={language}
        languages={languages}
        onLanguage={setLanguage}
        sourceWarning={sourceWarning}
        noScenes={noScenes}
        mediaLoading={mediaLoading}
        onTemplate={() => setDialog("template")}
        onText={() => setDialog("text")}
        onExport={exporting.openExport}
      />
      <VideoNameLine session={session} s={s} store={store} onSettings={() => setDialog("settings")} />
      <VideoNotices
        session={session}
        s={s}
        store={store}
        exporting={exporting}
        sourceWarning={sourceWarning}
        onReplaceSource={replaceSource}
        noScenes={noScenes}
        mediaLoading={mediaLoading}
      />
      <div className="tv-video-body">
        <div className="tv-video-main">
          <VideoStage
            session={session}
            s={s}
            language={language}
            primaryLanguage={project.primaryLanguage}
            loadDesign={loadDesign}
            total={total}
            noScenes={noScenes}
            mediaLoading={mediaLoading}
            onTemplate={() => setDialog("template")}
            onAddScene={() => picking.openPicker("scene")}
          />
          <SceneStrip
            state={s}
            language={language}
            primaryLanguage={project.primaryLanguage}
            media={s.media ?? []}
            max={maxVideoLength(store)}
            total={total}
            onAdd={() => picking.openPicker("scene")}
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
            onPick={picking.openPicker}
            {...(onEditDesign ? { onEditDesign } : {})}
          />
        </div>
      </div>
      <EditorDialogs
        dialog={dialog}
        onDialog={setDialog}
        backend={backend}
        session={session}
        s={s}
        store={store}
        projectId={project.id}
        primaryLanguage={project.primaryLanguage}
        language={language}
        languages={languages}
        picking={picking}
        exporting={exporting}
        appleFormats={appleFormats}
      />
    </div>
  );
}
