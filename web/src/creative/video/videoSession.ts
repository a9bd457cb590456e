// The state of one video editor: the document with its history, saving with
// autosave and the local draft, remote changes, and opening other videos.
import { createStore, type StoreApi } from "zustand";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import { checkCreativeVideo, normalizeCreativeVideo, type CreativeVideoDocument, type VideoPurpose } from "../videoDocument";
import {
  autosaveDelay,
  canAutosave,
  commitEdit,
  draftKey,
  emptyHistory,
  isConflict,
  NEW_VIDEO_NAME,
  newVideoDocument,
  readDraft,
  remoteToTake,
  removeDraft,
  stepHistory,
  writeDraft,
  type BoundVideo,
  type History,
  type MediaItem,
  type VideoStore,
} from "./editorDocument";
import { saveVideo } from "./saveVideo";
import { formatCopy } from "./videoSettings";

export interface VideoSessionState {
  film: CreativeVideoDocument;
  name: string;
  selected: BoundVideo | null;
  dirty: boolean;
  saving: boolean;
  busy: boolean;
  error: string | null;
  failures: number;
  lastSavedAt: number | null;
  draftFailed: boolean;
  history: History;
  playhead: number;
  playing: boolean;
  activeSceneId: string | null;
  media: readonly MediaItem[] | null;
  listedNames: readonly string[];
  /** Progress of the running busy action, 0 to 1, with its status text. */
  progress: number;
  status: string | null;
}

export interface VideoSessionOptions {
  backend: Pick<BackendClient, "mutation" | "query">;
  projectId: string;
  primaryLanguage: string;
  store: VideoStore;
  purpose?: VideoPurpose;
  storage?: Storage;
  now?: () => number;
}

export interface LiveVideo {
  _id: string;
  name: string;
  revision: number;
  document: unknown;
}

export interface VideoSession {
  state: StoreApi<VideoSessionState>;
  commit(next: CreativeVideoDocument, activeSceneId?: string | null): void;
  undo(): void;
  redo(): void;
  rename(name: string): void;
  save(copy?: boolean): Promise<void>;
  /** Reopens the bound video, losing local changes. */
  loadLatest(): Promise<void>;
  open(id: string | null): Promise<void>;
  duplicate(): void;
  /** An ad video in another size, as a new unsaved video "… Copy". */
  formatCopy(size: { width: number; height: number }): void;
  /** A long action: busy while it runs, its failure shown as the error. */
  runBusy(action: () => Promise<void>): Promise<void>;
  setProgress(fraction: number, status?: string | null): void;
  setMedia(items: readonly MediaItem[] | null): void;
  setListedNames(names: readonly string[]): void;
  takeRemote(live: LiveVideo | null | undefined): void;
  /** Why leaving would lose work ("export" is the export dialog's), or none. */
  unsavedReason(): "conflict" | null;
  /** Follows the state again after `dispose` (an editor mounted once more). */
  attach(): void;
  dispose(): void;
}

const resetFields = {
  failures: 0,
  playing: false,
  playhead: 0,
  error: null,
  activeSceneId: null,
} satisfies Partial<VideoSessionState>;

export function createVideoSession(o: VideoSessionOptions): VideoSession {
  const storage = o.storage ?? localStorage;
  const now = o.now ?? Date.now;
  const key = draftKey(o.projectId, o.store, o.purpose);
  const fresh = () => newVideoDocument(o.store, o.purpose);
  const draft = readDraft(storage, key, o.store, o.purpose);

  const state = createStore<VideoSessionState>(() => ({
    film: draft?.film ?? fresh(),
    name: draft?.name ?? NEW_VIDEO_NAME,
    selected: draft?.selected ?? null,
    dirty: draft !== null,
    saving: false,
    busy: false,
    error: null,
    failures: 0,
    lastSavedAt: null,
    draftFailed: false,
    history: emptyHistory(),
    playhead: 0,
    playing: false,
    activeSceneId: null,
    media: null,
    listedNames: [],
    progress: 0,
    status: null,
  }));
  const get = state.getState;
  const set = state.setState;

  let timer: ReturnType<typeof setTimeout> | null = null;
  const schedule = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    const s = get();
    const conflict = isConflict(s.error);
    if (!canAutosave({ ...s, conflict, sceneCount: s.film.scenes.length })) return;
    timer = setTimeout(() => void save(false), autosaveDelay(s.failures, s.lastSavedAt, now()));
  };

  const persistDraft = () => {
    const s = get();
    if (!s.dirty) return;
    const ok = writeDraft(storage, key, { film: s.film, name: s.name, selected: s.selected });
    if (ok === s.draftFailed) set({ draftFailed: !ok });
  };

  let unsubscribe: (() => void) | null = null;
  const attach = () => {
    if (unsubscribe) return;
    unsubscribe = state.subscribe((s, prev) => {
      if (s.film !== prev.film || s.name !== prev.name || s.selected !== prev.selected || s.dirty !== prev.dirty) persistDraft();
      const watched = ["film", "name", "dirty", "busy", "saving", "error", "failures"] as const;
      if (watched.some((k) => s[k] !== prev[k])) schedule();
    });
    schedule();
  };
  attach();

  async function save(copy: boolean): Promise<void> {
    const s = get();
    if (s.saving) return;
    set({ saving: true });
    const outcome = await saveVideo(o.backend, {
      projectId: o.projectId,
      film: s.film,
      name: s.name,
      selected: copy ? null : s.selected,
      dirty: s.dirty,
      copy,
      listedNames: s.listedNames,
      media: s.media,
      primaryLanguage: o.primaryLanguage,
    });
    const after = get();
    if (outcome.kind === "skipped") return set({ saving: false });
    if (outcome.kind === "failed") return set({ saving: false, failures: after.failures + 1, error: outcome.message });
    const unchanged = after.film === s.film && after.name === s.name;
    if (unchanged) removeDraft(storage, key);
    set({
      saving: false,
      selected: outcome.selected,
      name: unchanged ? outcome.name : after.name,
      lastSavedAt: now(),
      failures: 0,
      error: null,
      dirty: !unchanged,
    });
  }

  function reset(fields: Partial<VideoSessionState>) {
    set({ ...resetFields, history: emptyHistory(), ...fields });
  }

  async function open(id: string | null): Promise<void> {
    const loaded = id ? await o.backend.query<LiveVideo | null>("creatives:get", { id }) : null;
    if (id && !loaded) throw new Error("This video no longer exists.");
    const checked = loaded ? checkCreativeVideo(loaded.document) : null;
    if (checked && !checked.ok) throw new Error(checked.messages.join("\n"));
    const doc = checked?.ok ? normalizeCreativeVideo(checked.document) : fresh();
    removeDraft(storage, key);
    const selected = loaded ? { id: loaded._id, name: loaded.name, revision: loaded.revision, document: doc } : null;
    reset({ film: doc, name: loaded?.name ?? NEW_VIDEO_NAME, selected, dirty: false });
  }

  return {
    state,
    commit(next, activeSceneId = get().activeSceneId) {
      const s = get();
      const committed = commitEdit(s.film, next, s.history, activeSceneId);
      set({ ...committed, film: committed.document, activeSceneId, playing: false, error: null, dirty: true });
    },
    undo() {
      const s = get();
      const step = stepHistory(s.film, s.history);
      if (step) set({ film: step.document, history: step.history, dirty: true, playing: false, playhead: 0, error: null });
    },
    redo() {
      const s = get();
      const step = stepHistory(s.film, s.history, true);
      if (step) set({ film: step.document, history: step.history, dirty: true, playing: false, playhead: 0, error: null });
    },
    rename(name) {
      set({ name: name.slice(0, 120), dirty: true });
    },
    save: (copy = false) => save(copy),
    async loadLatest() {
      const bound = get().selected;
      if (bound) await open(bound.id);
    },
    open,
    duplicate() {
      const s = get();
      reset({ selected: null, name: `${s.name} copy`, dirty: true });
    },
    formatCopy(size) {
      const s = get();
      const copy = formatCopy(s.film, s.name, size);
      this.commit(copy.document);
      set({ selected: null, name: copy.name });
    },
    async runBusy(action) {
      set({ busy: true, error: null, progress: 0, status: null });
      try {
        await action();
      } catch (error) {
        set({ error: failureMessage(error) });
      } finally {
        set({ busy: false, status: null });
      }
    },
    setProgress(fraction, status) {
      set({ progress: Math.min(1, Math.max(0, fraction)), ...(status !== undefined ? { status } : {}) });
    },
    setMedia(items) {
      set({ media: items });
    },
    setListedNames(names) {
      set({ listedNames: names });
    },
    takeRemote(live) {
      const s = get();
      const taken = remoteToTake(live, s.selected, s);
      if (taken) set({ selected: taken, name: taken.name, film: taken.document, history: emptyHistory() });
    },
    unsavedReason: () => (isConflict(get().error) ? "conflict" : null),
    attach,
    dispose() {
      unsubscribe?.();
      unsubscribe = null;
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}
