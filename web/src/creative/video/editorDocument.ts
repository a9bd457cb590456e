// The video editor's document rules: new documents, history, autosave timing,
// naming, the local draft, remote changes and unavailable sources.
import type { MediaItem } from "../../backend/mediaRecords";
import { appKey } from "../../store/identity";
import {
  APP_STORE_VIDEO_SIZES,
  checkCreativeVideo,
  normalizeCreativeVideo,
  type CreativeVideoDocument,
  type VideoPurpose,
} from "../videoDocument";

export type VideoStore = "apple" | "play" | "ads";

export const NEW_VIDEO_NAME = "New video";
export const HISTORY_LIMIT = 100;
export const CONFLICT_TEXT = "changed on another device";

export function maxVideoLength(store: VideoStore): number {
  return store === "ads" ? 60 : 30;
}

export function newVideoDocument(store: VideoStore, purpose: VideoPurpose = "preview"): CreativeVideoDocument {
  const size =
    store === "ads" ? { width: 1080, height: 1920 } : store === "play" ? { width: 1920, height: 1080 } : APP_STORE_VIDEO_SIZES[purpose];
  return {
    store,
    schemaVersion: 2,
    purpose: store === "apple" ? purpose : "preview",
    ...size,
    fps: 30,
    posterTime: 0,
    scenes: [],
    music: null,
  };
}

/** The saved video an editor is bound to. */
export interface BoundVideo {
  id: string;
  name: string;
  revision: number;
  document: CreativeVideoDocument;
}

export interface History {
  undo: CreativeVideoDocument[];
  redo: CreativeVideoDocument[];
}

export const emptyHistory = (): History => ({ undo: [], redo: [] });

const usesNewFeatures = (doc: CreativeVideoDocument) =>
  doc.scenes.some((s) => s.style || s.subtitle || s.logoAssetId || s.kind === "card");

/** Where the playhead lands after an edit: 0.35 s into the active scene (the first when it is gone). */
export function playheadAfterEdit(doc: CreativeVideoDocument, activeSceneId: string | null): number {
  if (doc.scenes.length === 0) return 0;
  let start = 0;
  for (const scene of doc.scenes) {
    if (scene.id === activeSceneId) return start + 0.35;
    start += scene.duration;
  }
  return 0.35;
}

export interface Committed {
  document: CreativeVideoDocument;
  history: History;
  playhead: number;
}

/** Every document change goes through here: history, playhead and schema version. */
export function commitEdit(
  current: CreativeVideoDocument,
  next: CreativeVideoDocument,
  history: History,
  activeSceneId: string | null,
): Committed {
  const undo = [...history.undo, current].slice(-HISTORY_LIMIT);
  const document = usesNewFeatures(next) && next.schemaVersion !== 2 ? { ...next, schemaVersion: 2 as const } : next;
  return { document, history: { undo, redo: [] }, playhead: playheadAfterEdit(document, activeSceneId) };
}

/** Undo (or redo with `redo` set); none when the stack is empty. */
export function stepHistory(
  current: CreativeVideoDocument,
  history: History,
  redo = false,
): { document: CreativeVideoDocument; history: History } | null {
  const from = redo ? history.redo : history.undo;
  const document = from.at(-1);
  if (!document) return null;
  const rest = from.slice(0, -1);
  const to = [...(redo ? history.undo : history.redo), current];
  return { document, history: redo ? { undo: to, redo: rest } : { undo: rest, redo: to } };
}

/** Milliseconds before the next autosave. */
export function autosaveDelay(failures: number, lastSavedAt: number | null, now: number): number {
  if (failures > 0) return Math.min(60_000, 5_000 * 2 ** (failures - 1));
  const since = lastSavedAt === null ? Infinity : now - lastSavedAt;
  return Math.max(5_000, 30_000 - since);
}

export interface AutosaveState {
  name: string;
  dirty: boolean;
  busy: boolean;
  saving: boolean;
  conflict: boolean;
  sceneCount: number;
}

export function canAutosave(s: AutosaveState): boolean {
  return s.name.trim() !== "" && s.dirty && !s.busy && !s.saving && !s.conflict && s.sceneCount > 0;
}

export const isConflict = (message: string | null | undefined) => !!message && message.includes(CONFLICT_TEXT);

/** "Video <n>" with the smallest n no listed "Video <digits>" name uses. */
export function nextVideoName(listedNames: readonly string[]): string {
  const used = new Set<number>();
  for (const name of listedNames) {
    const match = /^Video (\d+)$/.exec(name);
    if (match) used.add(Number(match[1]));
  }
  let n = 1;
  while (used.has(n)) n++;
  return `Video ${n}`;
}

/** For App Store videos: the purpose a saved size belongs to. */
export function purposeOfSize(width: number, height: number): VideoPurpose {
  const ratio = width / height;
  if (Math.abs(ratio - 3840 / 1646) <= 0.05) return "header";
  if (Math.abs(ratio - 1.5) <= 0.05) return "search";
  return "preview";
}

/**
 * The video to open while the editor holds nothing (no bound video, clean and without scenes).
 * At the first look, after a restart: the one the user was on when it is still listed, else the
 * newest (the list is oldest first). Later: a video that appeared in the list since the last look.
 */
export function appearedVideo(
  seen: readonly string[] | null,
  listed: readonly string[],
  editor: { bound: boolean; dirty: boolean; sceneCount: number },
  remembered: string | null = null,
): string | null {
  if (editor.bound || editor.dirty || editor.sceneCount > 0) return null;
  if (seen === null) return remembered !== null && listed.includes(remembered) ? remembered : (listed.at(-1) ?? null);
  return listed.find((id) => !seen.includes(id)) ?? null;
}

// --- What outlives a restart --------------------------------------------------

/** The key of the editor's remembered video and of its unfinished export, beside the draft's. */
const keptKey = (what: "current" | "export", draft: string) => appKey(`video-${what}:${draft}`);

/** An export that started and has not ended: a restart during it finds it here. */
export interface UnfinishedExport {
  name: string;
  startedAt: number;
}

function readKept(storage: Storage, key: string): unknown {
  try {
    return JSON.parse(storage.getItem(key) ?? "null");
  } catch {
    return null;
  }
}

function writeKept(storage: Storage, key: string, value: unknown): void {
  try {
    if (value === null) storage.removeItem(key);
    else storage.setItem(key, JSON.stringify(value));
  } catch {
    // Without storage a restart opens the newest video and knows no export.
  }
}

export function readCurrentVideo(storage: Storage, draft: string): string | null {
  const id = readKept(storage, keptKey("current", draft));
  return typeof id === "string" ? id : null;
}

export const writeCurrentVideo = (storage: Storage, draft: string, id: string | null) => writeKept(storage, keptKey("current", draft), id);

export function readUnfinishedExport(storage: Storage, draft: string): UnfinishedExport | null {
  const value = readKept(storage, keptKey("export", draft)) as Partial<UnfinishedExport> | null;
  return value && typeof value.name === "string" && typeof value.startedAt === "number" ? { name: value.name, startedAt: value.startedAt } : null;
}

export const writeUnfinishedExport = (storage: Storage, draft: string, started: UnfinishedExport | null) => writeKept(storage, keptKey("export", draft), started);

/** What the editor says of an export a restart or crash cut off. */
export const unfinishedExportText = (name: string) => `The export of “${name}” did not finish. No file was saved.`;

// --- Local draft -----------------------------------------------------------

export interface Draft {
  film: CreativeVideoDocument;
  name: string;
  selected: BoundVideo | null;
}

export function draftKey(projectId: string, store: VideoStore, purpose?: VideoPurpose): string {
  return `creative-draft:${projectId}${store === "apple" ? "" : `:${store}`}${purpose ? `:${purpose}` : ""}`;
}

/** Writes the draft; false when storage refused it (the caller shows the draft warning). */
export function writeDraft(storage: Storage, key: string, draft: Draft): boolean {
  try {
    storage.setItem(key, JSON.stringify(draft));
    return true;
  } catch {
    return false;
  }
}

export function removeDraft(storage: Storage, key: string): void {
  try {
    storage.removeItem(key);
  } catch {
    // Storage failures never stop editing.
  }
}

function parseDraft(text: string): Draft | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { film, name, selected } = value as Record<string, unknown>;
  const checked = checkCreativeVideo(film);
  if (!checked.ok || typeof name !== "string") return null;
  return { film: normalizeCreativeVideo(checked.document), name, selected: parseBound(selected) };
}

function parseBound(value: unknown): BoundVideo | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const checked = checkCreativeVideo(v.document);
  if (typeof v.id !== "string" || typeof v.name !== "string" || typeof v.revision !== "number" || !checked.ok) return null;
  return { id: v.id, name: v.name, revision: v.revision, document: checked.document };
}

/**
 * Reads the draft at start. An unreadable one is copied aside under ":unreadable";
 * a readable one is taken only when its store and purpose match the editor's.
 */
export function readDraft(storage: Storage, key: string, store: VideoStore, purpose?: VideoPurpose): Draft | null {
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  const draft = parseDraft(text);
  if (!draft) {
    try {
      storage.setItem(`${key}:unreadable`, text);
    } catch {
      // Keeping the unreadable copy is best effort.
    }
    return null;
  }
  if ((draft.film.store ?? "apple") !== store) return null;
  if (purpose && draft.film.purpose !== purpose) return null;
  return draft;
}

// --- Remote changes ----------------------------------------------------------

/** The live copy to take, or none: only newer, only while clean and not saving, only when valid. */
export function remoteToTake(
  live: { _id: string; name: string; revision: number; document: unknown } | null | undefined,
  bound: BoundVideo | null,
  state: { dirty: boolean; saving: boolean },
): BoundVideo | null {
  if (!live || !bound || live._id !== bound.id || live.revision <= bound.revision) return null;
  if (state.dirty || state.saving) return null;
  const checked = checkCreativeVideo(live.document);
  if (!checked.ok) return null;
  return { id: live._id, name: live.name, revision: live.revision, document: normalizeCreativeVideo(checked.document) };
}

// --- Unavailable sources ---------------------------------------------------

export type { MediaItem };

export function availableMedia(items: readonly MediaItem[]): Map<string, string> {
  const urls = new Map<string, string>();
  for (const item of items) if (item.url && !item.missing) urls.set(item._id, item.url);
  return urls;
}

export type SourceWarning =
  | { kind: "scene"; sceneIndex: number; language: string; message: string }
  | { kind: "music"; message: string };

/** The first unavailable source, in scene order; none before the media list has loaded. */
export function unavailableSource(
  doc: CreativeVideoDocument,
  media: readonly MediaItem[] | null,
  primaryLanguage: string,
): SourceWarning | null {
  if (!media) return null;
  const available = availableMedia(media);
  const missing = (id: string | undefined) => !!id && !available.has(id);
  for (const [index, scene] of doc.scenes.entries()) {
    const checks: [string | undefined, string][] = [
      [scene.assetId, primaryLanguage],
      ...Object.entries(scene.localizedAssetIds ?? {}).map(([language, id]) => [id, language] as [string, string]),
      [scene.logoAssetId, primaryLanguage],
    ];
    const bad = checks.find(([id]) => missing(id));
    if (bad) {
      const language = bad[1];
      return {
        kind: "scene",
        sceneIndex: index,
        language,
        message: `Scene ${index + 1} (${language}) has an unavailable file. Replace its source or remove the scene.`,
      };
    }
  }
  if (doc.music && missing(doc.music.assetId)) {
    return { kind: "music", message: "The music file is unavailable. Replace it or choose No music in Video settings." };
  }
  return null;
}

/** Why the document may not be saved, or none. */
export function saveRefusal(
  doc: CreativeVideoDocument,
  media: readonly MediaItem[] | null,
  primaryLanguage: string,
): string | null {
  const source = unavailableSource(doc, media, primaryLanguage);
  if (source) return source.message;
  const checked = checkCreativeVideo(doc);
  return checked.ok ? null : checked.messages.join("\n");
}
