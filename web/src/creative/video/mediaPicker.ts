// The media picker's rules: which items each role shows, what choosing one does to the
// document, and how an imported file is used.
import type { CreativeVideoDocument, VideoScene } from "../videoDocument";
import type { MediaItem } from "./editorDocument";
import { appendMediaScene, canAddScene } from "./sceneEdits";

export type PickerRole = "scene" | "replace" | "logo" | "music";
export type MediaFilter = "" | "image" | "video" | "audio";

export const MEDIA_ACCEPT =
  "image/png,image/jpeg,video/mp4,video/quicktime,audio/mpeg,audio/mp4,audio/x-m4a,audio/aac,audio/wav,audio/x-wav";
export const DEFAULT_MUSIC = { volume: 0.3, fadeIn: 0.5, fadeOut: 0.5 } as const;
export const SAME_KIND_MESSAGE = "Choose the same media type, or add a new scene for this file.";

/** The media-type filter a role opens with. */
export function roleFilter(role: PickerRole, activeScene: VideoScene | undefined): MediaFilter {
  if (role === "music") return "audio";
  if (role === "replace") return activeScene?.kind === "video" ? "video" : "image";
  return "";
}

const SCENE_KINDS: readonly MediaItem["kind"][] = ["image", "screenshot", "render", "video"];

function suitsRole(item: MediaItem, role: PickerRole): boolean {
  if (role === "music") return item.kind === "audio";
  if (role === "logo") return item.mimeType.startsWith("image/");
  return SCENE_KINDS.includes(item.kind);
}

/** The grid: items that suit the role, can be shown, and whose file name holds the search text. */
export function pickerItems(media: readonly MediaItem[], role: PickerRole, search: string): MediaItem[] {
  const needle = search.trim().toLowerCase();
  return media.filter(
    (item) => suitsRole(item, role) && (item.url || item.missing) && item.fileName.toLowerCase().includes(needle),
  );
}

/**
 * Whether a grid item can be chosen. A full video only blocks the role that adds a scene:
 * replacing a source, a logo or the music adds no length.
 */
export function pickerItemDisabled(item: MediaItem, role: PickerRole, doc: CreativeVideoDocument, busy: boolean): boolean {
  return busy || !!item.missing || !item.url || (role === "scene" && item.kind !== "audio" && !canAddScene(doc));
}

export interface PickContext {
  role: PickerRole;
  activeScene: VideoScene | undefined;
  language: string;
  primaryLanguage: string;
  newId: () => string;
}

export type PickOutcome =
  | { kind: "ignored" }
  | { kind: "refused"; message: string }
  | { kind: "changed"; document: CreativeVideoDocument; activeSceneId?: string; playhead?: number };

const sceneKindOf = (item: MediaItem): "video" | "image" => (item.kind === "video" ? "video" : "image");

function withScene(doc: CreativeVideoDocument, id: string, change: (scene: VideoScene) => VideoScene): CreativeVideoDocument {
  return { ...doc, scenes: doc.scenes.map((s) => (s.id === id ? change(s) : s)) };
}

/** What choosing an item does; the picker closes on every outcome but a refusal. */
export function chooseMedia(doc: CreativeVideoDocument, item: MediaItem, c: PickContext): PickOutcome {
  if (item.missing) return { kind: "ignored" };
  if (c.role === "music" || item.kind === "audio") {
    return { kind: "changed", document: { ...doc, music: { assetId: item._id, ...DEFAULT_MUSIC } } };
  }
  const scene = c.activeScene;
  if ((c.role === "replace" || c.role === "logo") && scene) {
    if (c.role === "logo") return { kind: "changed", document: withScene(doc, scene.id, (s) => ({ ...s, logoAssetId: item._id })) };
    if (sceneKindOf(item) !== scene.kind) return { kind: "refused", message: SAME_KIND_MESSAGE };
    const replaced = withScene(doc, scene.id, (s) => {
      const localized = { ...s.localizedAssetIds, [c.language]: item._id };
      const base = c.language === c.primaryLanguage ? item._id : s.assetId;
      return { ...s, assetId: base, localizedAssetIds: localized, kind: sceneKindOf(item) };
    });
    return { kind: "changed", document: replaced };
  }
  const added = appendMediaScene(doc, item, c.newId());
  if (!added.ok) return { kind: "refused", message: added.message };
  return { kind: "changed", document: added.document, activeSceneId: added.scene.id, playhead: added.playhead };
}

/** The kind an imported file is uploaded as, by its MIME type. */
export function importKind(mimeType: string): "audio" | "video" | "image" {
  if (mimeType.startsWith("audio/")) return "audio";
  return mimeType.startsWith("video/") ? "video" : "image";
}

/**
 * How an uploaded file is used: audio becomes the music; anything else is used as if chosen
 * in the picker's role while half a second is free, else it stays in the project's media only.
 */
export function applyImported(
  doc: CreativeVideoDocument,
  imported: { id: string; fileName: string; mimeType: string; duration: number },
  c: PickContext,
): PickOutcome {
  const kind = importKind(imported.mimeType);
  const item: MediaItem = {
    _id: imported.id,
    kind,
    url: "uploaded",
    fileName: imported.fileName,
    mimeType: imported.mimeType,
    duration: kind === "video" ? imported.duration : 5,
  };
  if (kind !== "audio" && c.role === "scene" && !canAddScene(doc)) return { kind: "ignored" };
  return chooseMedia(doc, item, c);
}

/** The document's media list: browsed items, with the referenced items' own answers on top. */
export function mergeMedia(browsed: readonly MediaItem[], referenced: readonly MediaItem[] | null): MediaItem[] | null {
  if (referenced === null) return null;
  const byId = new Map<string, MediaItem>();
  for (const item of browsed) byId.set(item._id, item);
  for (const item of referenced) byId.set(item._id, item);
  return [...byId.values()];
}
