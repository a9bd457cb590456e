// Adding elements to the current artboard (or the shelf while it is active) and selecting them:
// texts opened for editing, shapes, device frames, motion layers and videos from the project's
// recordings, which are fetched while a video is being added or one is selected.
import { useState, type Dispatch, type SetStateAction } from "react";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { insertElement, newMotionLayer, newVideo, shelfPlacement, withMotion, type ParticleRecipeKey, type Placement, type ShaderRecipeKey } from "./elementTools";
import type { Slot } from "./layout";
import { newTextElement } from "./operations";
import { useProjectRecordings, type ProjectRecording } from "./panels/projectRecordings";
import type { DesignerSession } from "./session";
import { findElement } from "./workspaceElements";

export interface ElementAddingOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  projectId: string;
  target: DesignTarget;
  currentArtboard: Artboard | undefined;
  slots: Slot[];
  commit: (after: DesignDocument) => void;
  selection: string[];
  activeSurface: string | null;
  setActiveSurface: Dispatch<SetStateAction<string | null>>;
  setSelection: Dispatch<SetStateAction<string[]>>;
  setEditRequest: (request: { elementId: string }) => void;
}

export function useElementAdding({ session, document, projectId, target, currentArtboard, slots, commit, selection, activeSurface, setActiveSurface, setSelection, setEditRequest }: ElementAddingOptions) {
  const addText = () => {
    const text = addElement((at) => newTextElement(at, target));
    if (text) setEditRequest({ elementId: text.id });
  };
  const placement = (): Placement | null => {
    if (!document || !currentArtboard) return null;
    if (activeSurface === "shelf") return { surfaceId: "shelf", artboard: currentArtboard, shelfAt: shelfPlacement(document, slots) };
    return { surfaceId: currentArtboard.id, artboard: currentArtboard };
  };
  const addElement = (make: (at: Placement) => Element | null) => {
    const at = placement();
    const element = at && make(at);
    if (!document || !at || !element) return null;
    commit(insertElement(document, at.surfaceId, element));
    setActiveSurface(at.surfaceId);
    setSelection([element.id]);
    return element;
  };
  const addMotion = (recipe: { particles: ParticleRecipeKey } | { shader: ShaderRecipeKey }) => {
    const board = currentArtboard;
    const layer = board && newMotionLayer(recipe, board);
    if (!document || !board || !layer) return;
    commit(withMotion(insertElement(document, board.id, layer), board.id));
    setActiveSurface(board.id);
    setSelection([layer.id]);
  };
  const [addingVideo, setAddingVideo] = useState(false);
  const wantsRecordings = addingVideo || ["video", "deviceFrame"].includes(findElement(document, selection[selection.length - 1])?.type ?? "");
  const { recordings, error: recordingsError } = useProjectRecordings(projectId, wantsRecordings);
  const addVideo = (recording: ProjectRecording) => {
    setAddingVideo(false);
    const board = currentArtboard;
    const latest = session.document();
    if (!board || !latest) return;
    const video = newVideo(recording, board);
    commit(withMotion(insertElement(latest, board.id, video), board.id));
    setActiveSurface(board.id);
    setSelection([video.id]);
  };
  return { addElement, addText, addMotion, addingVideo, setAddingVideo, recordings, recordingsError, addVideo };
}

export type ElementAdding = ReturnType<typeof useElementAdding>;
