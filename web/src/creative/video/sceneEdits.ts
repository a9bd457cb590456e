// Scene-level edits of a video document: adding media, designs and title cards,
// the length control, reordering and per-language media.
import { DEFAULT_SCENE_STYLE, videoLength, type CreativeVideoDocument, type VideoScene } from "../videoDocument";
import { maxVideoLength, type MediaItem, type VideoStore } from "./editorDocument";

export const MIN_SCENE = 0.5;
export const MAX_SCENES = 30;

const storeOf = (doc: CreativeVideoDocument): VideoStore => doc.store ?? "apple";

export function freeLength(doc: CreativeVideoDocument): number {
  return maxVideoLength(storeOf(doc)) - videoLength(doc);
}

/** A new scene needs at least half a second free; below that adding is refused. */
export function canAddScene(doc: CreativeVideoDocument): boolean {
  return freeLength(doc) >= MIN_SCENE && doc.scenes.length < MAX_SCENES;
}

const round1 = (n: number) => Math.round(n * 10) / 10;

function baseScene(id: string): Omit<VideoScene, "kind" | "assetId" | "duration"> {
  return { id, trimStart: 0, motion: "none", transition: "fade", text: {}, volume: 0 };
}

export type SceneAdd = { ok: true; document: CreativeVideoDocument; scene: VideoScene; playhead: number } | { ok: false; message: string };

const FULL_MESSAGE = "The video has reached its maximum length";

/** Appends a scene for a picked media item: at most 5 s, at most its own length, at most what is free. */
export function appendMediaScene(doc: CreativeVideoDocument, item: MediaItem, id: string): SceneAdd {
  if (!canAddScene(doc)) return { ok: false, message: FULL_MESSAGE };
  const total = videoLength(doc);
  const duration = Math.min(item.duration ?? 5, 5, freeLength(doc));
  if (duration < MIN_SCENE) return { ok: false, message: "This recording is too short for a scene" };
  const scene: VideoScene = {
    ...baseScene(id),
    assetId: item._id,
    kind: item.kind === "video" ? "video" : "image",
    duration,
    ...(storeOf(doc) === "ads" ? { style: { ...DEFAULT_SCENE_STYLE } } : {}),
  };
  return { ok: true, document: { ...doc, scenes: [...doc.scenes, scene] }, scene, playhead: total + 0.35 };
}

export function canAddTitleCard(doc: CreativeVideoDocument): boolean {
  const appPreview = storeOf(doc) === "apple" && doc.purpose === "preview";
  return !appPreview && videoLength(doc) + 3 <= maxVideoLength(storeOf(doc)) && doc.scenes.length < MAX_SCENES;
}

export function appendTitleCard(doc: CreativeVideoDocument, id: string): SceneAdd {
  if (!canAddTitleCard(doc)) return { ok: false, message: FULL_MESSAGE };
  const scene: VideoScene = {
    ...baseScene(id),
    assetId: "",
    kind: "card",
    duration: 3,
    style: { ...DEFAULT_SCENE_STYLE, layout: "card", textPosition: "center" },
  };
  const total = videoLength(doc);
  return { ok: true, document: { ...doc, schemaVersion: 2, scenes: [...doc.scenes, scene] }, scene, playhead: total + 0.35 };
}

export interface DesignArtboard {
  id: string;
  excluded?: boolean;
  motion?: { duration?: number };
}

/** Design artboards as scenes, while they fit the scene count and the free length. */
export function appendDesignScenes(
  doc: CreativeVideoDocument,
  target: string,
  artboards: readonly DesignArtboard[],
  newId: () => string,
): { ok: true; document: CreativeVideoDocument; firstSceneId: string } | { ok: false; message: string } {
  const added: VideoScene[] = [];
  let free = freeLength(doc);
  for (const artboard of artboards) {
    if (artboard.excluded) continue;
    if (doc.scenes.length + added.length >= MAX_SCENES) break;
    const duration = Math.min(artboard.motion?.duration ?? 5, free);
    if (duration < MIN_SCENE) break;
    added.push({ ...baseScene(newId()), assetId: "", kind: "design", design: { target, artboardId: artboard.id }, duration });
    free -= duration;
  }
  if (added.length === 0) {
    return {
      ok: false,
      message: `Arrange scenes, add motion and choose a transition. Maximum length: ${maxVideoLength(storeOf(doc))} seconds.`,
    };
  }
  return { ok: true, document: { ...doc, schemaVersion: 2, scenes: [...doc.scenes, ...added] }, firstSceneId: added[0]!.id };
}

/** The length control: the last scene grows or shrinks so the total becomes `wanted`. */
export function setTotalLength(doc: CreativeVideoDocument, wanted: number): CreativeVideoDocument {
  const last = doc.scenes.at(-1);
  if (!last) return doc;
  const target = Math.min(Math.max(wanted, MIN_SCENE), maxVideoLength(storeOf(doc)));
  const duration = Math.max(MIN_SCENE, round1(last.duration + target - videoLength(doc)));
  return { ...doc, scenes: [...doc.scenes.slice(0, -1), { ...last, duration }] };
}

/** Takes the dragged scene out and puts it before the one it was dropped on. */
export function moveSceneBefore(doc: CreativeVideoDocument, draggedId: string, targetId: string): CreativeVideoDocument {
  if (draggedId === targetId) return doc;
  const dragged = doc.scenes.find((s) => s.id === draggedId);
  if (!dragged || !doc.scenes.some((s) => s.id === targetId)) return doc;
  const rest = doc.scenes.filter((s) => s.id !== draggedId);
  const at = rest.findIndex((s) => s.id === targetId);
  return { ...doc, scenes: [...rest.slice(0, at), dragged, ...rest.slice(at)] };
}

/** Replaces a scene's media for one language; the primary language edits the base media. */
export function replaceSceneMedia(
  doc: CreativeVideoDocument,
  sceneId: string,
  assetId: string,
  language: string,
  primaryLanguage: string,
): CreativeVideoDocument {
  const scenes = doc.scenes.map((scene) => {
    if (scene.id !== sceneId) return scene;
    if (language === primaryLanguage) return { ...scene, assetId };
    return { ...scene, localizedAssetIds: { ...scene.localizedAssetIds, [language]: assetId } };
  });
  return { ...doc, scenes };
}
