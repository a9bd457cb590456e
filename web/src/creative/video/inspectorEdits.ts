// Edits of one scene made in the inspector and its appearance panel.
import { DEFAULT_SCENE_STYLE, videoLength, type CreativeVideoDocument, type SceneStyle, type VideoScene } from "../videoDocument";
import { maxVideoLength, type MediaItem } from "./editorDocument";
import { MAX_SCENES, MIN_SCENE } from "./sceneEdits";

const maxOf = (doc: CreativeVideoDocument) => maxVideoLength(doc.store ?? "apple");

export function updateScene(doc: CreativeVideoDocument, id: string, change: Partial<VideoScene>): CreativeVideoDocument {
  return {
    ...doc,
    scenes: doc.scenes.map((s) => (s.id === id ? { ...s, ...change } : s)),
  };
}

/** Every appearance change writes the default style, then the scene's own, then the change. */
export function withStyle(scene: VideoScene, change: Partial<SceneStyle>): Partial<VideoScene> {
  return { style: { ...DEFAULT_SCENE_STYLE, ...scene.style, ...change } };
}

/** The style a scene gets from the panel's "Appearance" button. */
export const FIRST_STYLE: Partial<SceneStyle> = {
  layout: "full",
  fit: "cover",
};

export function removeStyleMember(scene: VideoScene, member: "backgroundEnd"): Partial<VideoScene> {
  const style = { ...DEFAULT_SCENE_STYLE, ...scene.style };
  delete style[member];
  return { style };
}

/** The largest duration the scene may take: what is free plus its own length. */
export function durationLimit(doc: CreativeVideoDocument, scene: VideoScene): number {
  const max = maxOf(doc);
  return Math.min(max, max - videoLength(doc) + scene.duration);
}

export function canDuplicateScene(doc: CreativeVideoDocument, scene: VideoScene): boolean {
  return videoLength(doc) + scene.duration <= maxOf(doc) && doc.scenes.length < MAX_SCENES;
}

export function duplicateScene(doc: CreativeVideoDocument, id: string, newId: string): CreativeVideoDocument {
  const at = doc.scenes.findIndex((s) => s.id === id);
  if (at < 0) return doc;
  const copy = { ...doc.scenes[at]!, id: newId };
  return {
    ...doc,
    scenes: [...doc.scenes.slice(0, at + 1), copy, ...doc.scenes.slice(at + 1)],
  };
}

export function removeScene(doc: CreativeVideoDocument, id: string): CreativeVideoDocument {
  return {
    ...doc,
    posterTime: 0,
    scenes: doc.scenes.filter((s) => s.id !== id),
  };
}

/** Swaps a scene with its neighbour (-1 earlier, +1 later); unchanged at the ends. */
export function moveScene(doc: CreativeVideoDocument, id: string, by: -1 | 1): CreativeVideoDocument {
  const at = doc.scenes.findIndex((s) => s.id === id);
  const to = at + by;
  if (at < 0 || to < 0 || to >= doc.scenes.length) return doc;
  const scenes = [...doc.scenes];
  [scenes[at], scenes[to]] = [scenes[to]!, scenes[at]!];
  return { ...doc, scenes };
}

/** The scene's length that fits its recording from the clip start, or none when it already fits. */
export function recordingFit(scene: VideoScene, mediaDuration: number | undefined): { duration: number; possible: boolean } | null {
  if (scene.kind !== "video" || mediaDuration === undefined) return null;
  if (mediaDuration >= scene.trimStart + scene.duration) return null;
  const duration = Math.round((mediaDuration - scene.trimStart) * 100) / 100;
  return { duration, possible: duration >= MIN_SCENE };
}

const usable = (item: MediaItem | undefined) => !!item && !!item.url && !item.missing;

export interface SourceChoice {
  /** The media shown and edited: the base media when it is unavailable, else the language's. */
  value: string;
  editsBase: boolean;
  options: { id: string; label: string; disabled: boolean }[];
  /** The current media is not among the options. */
  unlisted: boolean;
}

export function sourceChoice(scene: VideoScene, language: string, media: readonly MediaItem[]): SourceChoice {
  const kinds = scene.kind === "video" ? ["video"] : ["image", "screenshot", "render"];
  const options = media
    .filter((m) => kinds.includes(m.kind))
    .map((m) => ({
      id: m._id,
      label: usable(m) ? m.fileName : `${m.fileName} (File unavailable)`,
      disabled: !usable(m),
    }));
  const editsBase = !usable(media.find((m) => m._id === scene.assetId));
  const value = editsBase ? scene.assetId : (scene.localizedAssetIds?.[language] ?? scene.assetId);
  return {
    value,
    editsBase,
    options,
    unlisted: !options.some((o) => o.id === value),
  };
}

/** A language's text of a scene, falling back to the primary language's. */
export function languageText(texts: Record<string, string> | undefined, language: string, primary: string): string {
  return texts?.[language] || texts?.[primary] || "";
}
