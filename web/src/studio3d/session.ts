// The open scene: history with gesture merging, the edit counter, serialised saves with
// revisions, and autosave two seconds after the last change.
import { repairScene, type SceneDocument } from "./sceneDocument";

export type SaveState = "saved" | "unsaved" | "saving" | "error" | "conflict";

export const HISTORY_LIMIT = 100;
export const MERGE_WINDOW_MS = 800;
export const AUTOSAVE_DELAY_MS = 2000;
export const CONFLICT_MESSAGE =
  "This scene changed elsewhere. Return to the library and reopen it, or duplicate it to preserve your edits.";
export const UNSAVABLE_MESSAGE = "This scene has a setting that cannot be saved.";

const LISTS = ["objects", "lights", "effects"] as const;

const same = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

/** Names what changed between two documents; edits with the same key within 800 ms merge. */
export function changeKey(before: SceneDocument, after: SceneDocument): string {
  const parts: string[] = [];
  for (const field of Object.keys({ ...before, ...after }) as (keyof SceneDocument)[]) {
    if ((LISTS as readonly string[]).includes(field)) continue;
    if (!same(before[field], after[field])) parts.push(field);
  }
  for (const list of LISTS) {
    const a = before[list] as { id: string }[];
    const b = after[list] as { id: string }[];
    if (a.length !== b.length || a.some((item, i) => item.id !== b[i]!.id)) {
      parts.push(`${list}:list`);
      continue;
    }
    a.forEach((item, i) => {
      const next = b[i] as Record<string, unknown>;
      const prev = item as Record<string, unknown>;
      const fields = Object.keys({ ...prev, ...next }).filter((k) => !same(prev[k], next[k]));
      if (fields.length > 0) parts.push(`${list}:${item.id}:${fields.join(",")}`);
    });
  }
  return parts.join("|");
}

export interface OpenScene {
  sceneId: string;
  document: SceneDocument;
  name: string;
  revision: number;
}

export interface SessionState {
  sceneId: string;
  document: SceneDocument;
  name: string;
  revision: number;
  dirty: boolean;
  saveState: SaveState;
  error: string | null;
  editCount: number;
  savedEditCount: number;
  undo: SceneDocument[];
  redo: SceneDocument[];
  saving: boolean;
}

export interface SessionDeps {
  /** "threeScenes:update": answers the new revision. */
  update(args: { sceneId: string; expectedRevision: number; name: string; document: SceneDocument }): Promise<{ revision: number }>;
  now?: () => number;
  autosaveDelayMs?: number;
}

interface RunningSave {
  covers: number;
  promise: Promise<number>;
}

export class SceneSession {
  private state: SessionState;
  private lastKey: string | null = null;
  private lastEditAt = -Infinity;
  private running: RunningSave | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();
  private readonly now: () => number;

  constructor(
    opened: OpenScene,
    private readonly deps: SessionDeps,
  ) {
    this.now = deps.now ?? (() => Date.now());
    this.state = {
      ...opened,
      dirty: false,
      saveState: "saved",
      error: null,
      editCount: 0,
      savedEditCount: 0,
      undo: [],
      redo: [],
      saving: false,
    };
  }

  get snapshot(): SessionState {
    return this.state;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(patch: Partial<SessionState>) {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  /** Takes a new document from the editor. */
  edit(next: SceneDocument) {
    const key = changeKey(this.state.document, next);
    const at = this.now();
    const continues = key !== "" && !key.includes(":list") && key === this.lastKey && at - this.lastEditAt < MERGE_WINDOW_MS;
    const undo = continues ? this.state.undo : [...this.state.undo, structuredClone(this.state.document)].slice(-HISTORY_LIMIT);
    this.lastKey = key;
    this.lastEditAt = at;
    this.changed({ document: next, undo, redo: [] });
  }

  rename(name: string) {
    this.changed({ name });
  }

  undo() {
    this.step("undo", "redo");
  }

  redo() {
    this.step("redo", "undo");
  }

  private step(from: "undo" | "redo", to: "undo" | "redo") {
    const stack = this.state[from];
    if (stack.length === 0) return;
    this.lastKey = null;
    const document = stack[stack.length - 1]!;
    this.changed({
      document,
      [from]: stack.slice(0, -1),
      [to]: [...this.state[to], structuredClone(this.state.document)].slice(-HISTORY_LIMIT),
    });
  }

  private changed(patch: Partial<SessionState>) {
    const keepConflict = this.state.saveState === "conflict";
    this.set({ ...patch, editCount: this.state.editCount + 1, dirty: true, saveState: keepConflict ? "conflict" : "unsaved" });
    this.scheduleAutosave();
  }

  /** Whether a save may run now: dirty, named and not in conflict. */
  get savable(): boolean {
    return this.state.dirty && this.state.name.trim() !== "" && this.state.saveState !== "conflict";
  }

  /** Unsaved work for the guard: dirty or a save running. */
  get hasUnsavedWork(): boolean {
    return this.state.dirty || this.running !== null;
  }

  private scheduleAutosave() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.savable) void this.save().catch(() => {});
    }, this.deps.autosaveDelayMs ?? AUTOSAVE_DELAY_MS);
  }

  /** Saves when savable (the flush of "Scenes", leaving the page and the guard). */
  async flush(): Promise<void> {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.savable) await this.save();
  }

  dispose() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.listeners.clear();
  }

  /** Saves the current document and name; answers the revision the scene stands at. */
  async save(): Promise<number> {
    const document = this.state.document;
    const name = this.state.name;
    const covers = this.state.editCount;
    while (this.running) {
      const running = this.running;
      const revision = await running.promise.then(
        (r) => r,
        () => null,
      );
      if (this.running === running) this.running = null;
      // A failed save covers nothing: the next one builds on the last successful revision.
      if (revision !== null && running.covers >= covers) return revision;
    }
    const promise = this.send(document, name, covers);
    const running = { covers, promise };
    this.running = running;
    try {
      return await promise;
    } finally {
      if (this.running === running) this.running = null;
      this.set({ saving: false });
    }
  }

  private async send(document: SceneDocument, name: string, covers: number): Promise<number> {
    this.set({ saveState: "saving", saving: true });
    const repaired = repairScene(document);
    if (!repaired) {
      this.set({ saveState: "error", error: UNSAVABLE_MESSAGE });
      throw new Error(UNSAVABLE_MESSAGE);
    }
    try {
      const { revision } = await this.deps.update({ sceneId: this.state.sceneId, expectedRevision: this.state.revision, name, document: repaired });
      const savedEditCount = Math.max(this.state.savedEditCount, covers);
      const dirty = this.state.editCount > savedEditCount;
      this.set({ revision, savedEditCount, dirty, saveState: dirty ? "unsaved" : "saved", error: null });
      return revision;
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      if (text.includes("REVISION_CONFLICT")) this.set({ saveState: "conflict", error: CONFLICT_MESSAGE });
      else this.set({ saveState: "error", error: text });
      throw error;
    }
  }
}
