// Choosing media for the film: the media picker's role, the media library it browses, the designs
// it offers as scenes, and applying a choice, an imported file or a design to the document.
import { useEffect, useState } from "react";
import type { BackendClient } from "../../backend";
import { useQueryState } from "../../backend/queryState";
import type { CreativeVideoDocument, VideoScene } from "../videoDocument";
import type { MediaItem } from "./editorDocument";
import type { DesignedTargetEntry } from "./MediaPicker";
import { chooseMedia, roleFilter, applyImported, type PickContext, type PickOutcome, type PickerRole } from "./mediaPicker";
import { appendDesignScenes, type DesignArtboard } from "./sceneEdits";
import { useMediaImport, useMediaLibrary } from "./useMediaLibrary";
import type { VideoSession } from "./videoSession";

const NO_DESIGNS: DesignedTargetEntry[] = [];

export interface ScenePickingOptions {
  backend: BackendClient;
  session: VideoSession;
  projectId: string;
  primaryLanguage: string;
  film: CreativeVideoDocument;
  activeScene: VideoScene | undefined;
  language: string;
  /** Whether a view besides the picker browses the media library. */
  browsing: boolean;
}

export function useScenePicking({ backend, session, projectId, primaryLanguage, film, activeScene, language, browsing }: ScenePickingOptions) {
  const [picker, setPicker] = useState<PickerRole | null>(null);
  const library = useMediaLibrary(projectId, film, picker !== null || browsing);
  const mediaKey = library.media === null ? null : JSON.stringify(library.media);
  useEffect(() => {
    session.setMedia(mediaKey === null ? null : (JSON.parse(mediaKey) as MediaItem[]));
  }, [session, mediaKey]);
  const designsRead = useQueryState<DesignedTargetEntry[]>("designs:listDesignedTargets", picker ? { projectId } : "skip");
  const designs = designsRead.data ?? NO_DESIGNS;
  const importMedia = useMediaImport(projectId);

  const pickContext = (role: PickerRole): PickContext => ({
    role,
    activeScene,
    language,
    primaryLanguage,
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
        projectId,
        target: entry.target,
      });
      const artboards = (base?.artboards ?? []).map((a) => a.document);
      const added = appendDesignScenes(session.state.getState().film, entry.target, artboards, () => crypto.randomUUID());
      if (!added.ok) throw new Error(added.message);
      session.commit(added.document, added.firstSceneId);
      setPicker(null);
    });

  return { picker, setPicker, library, designs, designsRead, openPicker, choose, importFile, addDesign };
}

export type ScenePicking = ReturnType<typeof useScenePicking>;
