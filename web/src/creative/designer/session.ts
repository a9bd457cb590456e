// One open design in the designer: ties the global store, the hosted backend, change
// tracking, saving, merging of pushed rows and the edit history together.
import type { StoreApi } from "zustand";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import type { UiProject, UiStore } from "../../store/uiStore";
import { assembleDesign, type ArtboardCache, type DesignBase } from "../assemble";
import type { DesignDocument, Shelf } from "../../shared/design/schema";
import { DESIGNER_MESSAGES } from "../texts";
import { fillEmptyDeviceFrames, screenshotsThatFit } from "../specialStarters";
import { targetOrFallback } from "../../shared/design/targets";
import { BaseCache } from "./baseCache";
import { EditHistory, type CommandEntry } from "./history";
import { canonicalJson, mergeRemote } from "./merge";
import { SaveSession, type SaveStatus } from "./saving";

export const AUTOSAVE_DELAY_MS = 3000;

export type BusyOperation = "undo" | "redo" | "blank" | "duplicate" | "delete" | "reorder" | "export" | "install";

export interface ShelfRow {
  shelfId?: string;
  revision: number;
  document: Shelf;
}

/** An uploaded screenshot of the project as "assets:listScreenshots" lists it. */
export interface ScreenshotAsset {
  assetId: string;
  width?: number;
  height?: number;
  url?: string;
}

export interface SessionView {
  status: SaveStatus;
  message: string | null;
  busy: BusyOperation | null;
  error: string | null;
  /** Whether the current target has a stored design, as last heard from the backend. */
  base: "loading" | "absent" | "present";
  /** Why the design or the shelf could not be read, until a read succeeds again. */
  readFailure: string | null;
}

export interface DesignerSessionOptions {
  store: StoreApi<UiStore>;
  backend: BackendClient;
  projectId: string;
  inNativeApp: () => boolean;
}

export class DesignerSession {
  view: SessionView = { status: "saved", message: null, busy: null, error: null, base: "loading", readFailure: null };
  readonly baseCache = new BaseCache();
  readonly assemblyCache: ArtboardCache = new Map();
  readonly saves: SaveSession;
  readonly history: EditHistory;
  private lastTheme: string | null = null;
  private remote: { base: DesignBase | null | undefined; shelf: ShelfRow | null | undefined } = { base: undefined, shelf: undefined };
  /** The project's uploaded screenshots; undefined until the list has answered. */
  screenshots: ScreenshotAsset[] | undefined;
  private watched: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();
  private unsubscribe: () => void = () => {};

  readonly backend: BackendClient;

  constructor(private readonly options: DesignerSessionOptions) {
    const { store, backend, projectId } = options;
    this.backend = backend;
    this.saves = new SaveSession({
      backend: {
        saveArtboard: (args) => backend.mutation("artboards:save", args),
        saveShelf: (args) => backend.mutation("shelves:save", args),
      },
      bindings: {
        projectId: () => projectId,
        artboards: () => this.project()?.cloudArtboards,
        shelf: () => this.project()?.cloudShelf,
        updateArtboardRevision: (id, revision) => store.getState().updateCloudArtboardRevision(projectId, id, revision),
        updateShelf: (shelf) => store.getState().updateCloudShelf(projectId, shelf),
        removeArtboardBinding: (id) => store.getState().removeCloudArtboardBinding(projectId, id),
      },
      inNativeApp: options.inNativeApp,
      setStatus: (status, message) => this.set({ status, ...(message !== undefined ? { message } : {}) }),
      errorMessage: failureMessage,
      assemblyCache: this.assemblyCache,
      baseCache: this.baseCache,
      onSaveEnded: () => this.mergeRemote(),
    });
    this.history = new EditHistory({
      current: () => this.document(),
      write: (before, after) => {
        this.saves.markChanges(before, after);
        store.getState().updateDocument(projectId, after);
      },
      busy: () => this.view.busy !== null,
      setBusy: (busy) => this.set({ busy }),
      showError: (error) => this.set({ error: failureMessage(error) }),
      clearError: () => this.set({ error: null }),
    });
    this.attach();
  }

  /** Starts autosaving after changes of the document or its bindings (again after `dispose`). */
  attach(): void {
    this.unsubscribe();
    let last = this.project();
    this.unsubscribe = this.options.store.subscribe(() => {
      const now = this.project();
      if (now?.document !== last?.document || now?.cloudArtboards !== last?.cloudArtboards) this.scheduleAutosave();
      last = now;
    });
  }

  project(): UiProject | undefined {
    return this.options.store.getState().projects.find((p) => p.id === this.options.projectId);
  }

  document(): DesignDocument | null {
    return (this.project()?.document as DesignDocument | null | undefined) ?? null;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  set(patch: Partial<SessionView>): void {
    this.view = { ...this.view, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** Stops autosaving and flushes what is unsaved. */
  dispose(): Promise<boolean> {
    this.unsubscribe();
    this.unsubscribe = () => {};
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    return this.flush();
  }

  flush(): Promise<boolean> {
    return this.saves.flush(() => this.document());
  }

  /** Forgets everything tied to the open document. */
  resetDocument(): void {
    this.options.store.getState().updateProject(this.options.projectId, {
      document: null,
      documentHydrated: false,
      cloudDesignId: undefined,
      cloudArtboards: undefined,
    });
    this.saves.reset();
    this.history.clear();
  }

  // Editing -----------------------------------------------------------------

  /** The target the workspace edits; edits that arrive for another design are dropped. */
  target: string | null = null;

  /** Applies an edit to the open document when it is still the design of `targetId`. */
  commit(after: DesignDocument, targetId: string, group?: string): void {
    const before = this.document();
    if (!before || before.target !== targetId) return;
    this.history.commit(before, after, group);
    this.set({ message: null });
  }

  /** An edit computed from the latest document, for callbacks that may run after other updates. */
  commitFromLatest(edit: (latest: DesignDocument) => DesignDocument): void {
    const before = this.document();
    if (!before || (this.target !== null && before.target !== this.target)) return;
    this.history.commitFromLatest(before, edit(before));
    this.set({ message: null });
  }

  /** Writes a document the backend already holds: no history step, no change counted. */
  writeQuietly(document: DesignDocument): void {
    this.options.store.getState().updateDocument(this.options.projectId, document);
  }

  bindArtboard(localId: string, binding: { artboardId: string; revision: number }): void {
    this.options.store.getState().addCloudArtboardBinding(this.options.projectId, localId, binding);
    this.saves.forgetCounters(localId);
  }

  showError(error: unknown): void {
    this.set({ error: failureMessage(error) });
  }

  pushCommand(command: CommandEntry): void {
    this.history.pushCommand(command);
  }

  // Saving ------------------------------------------------------------------

  private scheduleAutosave(): void {
    const project = this.project();
    if (!project?.documentHydrated || !project.cloudArtboards || this.view.status === "conflict") return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.autosave();
    }, AUTOSAVE_DELAY_MS);
  }

  /** Saves the document of the moment; a save still running is waited for, not skipped. */
  private async autosave(): Promise<void> {
    await this.saves.idle();
    const document = this.document();
    if (document && this.view.status !== "conflict") await this.saves.save(document);
  }

  save(): Promise<boolean> {
    const document = this.document();
    return document ? this.saves.save(document) : Promise.resolve(true);
  }

  // Loading and merging -------------------------------------------------------

  /**
   * Fills the open document from the stored rows; empty device frames get the uploaded
   * screenshots shaped like the target. Answers false when assembly failed.
   */
  hydrate(base: DesignBase, shelf: ShelfRow | null): boolean {
    try {
      const assembled = assembleDesign(base, shelf?.document, this.assemblyCache);
      this.lastTheme = canonicalJson(assembled.document.theme);
      const target = targetOrFallback(assembled.document.target);
      const fitting = screenshotsThatFit((this.screenshots ?? []).map((a) => ({ ...a, id: a.assetId })), target);
      const filled = fillEmptyDeviceFrames(assembled.document, fitting);
      this.options.store.getState().hydrateProjectDocument(this.options.projectId, {
        document: filled.document,
        designId: assembled.designRowId,
        artboards: bindingsOf(assembled.rows),
        shelf: { ...(shelf?.shelfId ? { shelfId: shelf.shelfId } : {}), revision: shelf?.revision ?? 0 },
      });
      const changed = new Set([...assembled.repaired, ...filled.changedArtboardIds]);
      for (const id of changed) this.saves.markChanged(id);
      this.set({ status: changed.size > 0 ? "saving" : "saved", message: null });
      return true;
    } catch (error) {
      this.set({ status: "error", message: failureMessage(error) });
      return false;
    }
  }

  /** Forgets the open document and loads the stored design of the followed target again. */
  reload(): void {
    this.resetDocument();
    const { base, shelf } = this.remote;
    if (this.watched) this.receiveRemote(this.watched, base, shelf);
  }

  /** Follows the stored rows of `target`'s design and the project's shelf; answers the stop function. */
  watchRemote(target: string): () => void {
    this.watched = target;
    this.stopReads = this.startReads(target);
    return () => {
      if (this.watched === target) this.watched = null;
      this.stopReads?.();
      this.stopReads = null;
    };
  }

  /** Reads the design and the shelf again after one of them failed ("Try again"). */
  retryReads(): void {
    const target = this.watched;
    if (!target) return;
    // The failure stays in place until a read answers: a failure again leaves the focus on Try again.
    this.stopReads?.();
    this.stopReads = this.startReads(target);
  }

  private stopReads: (() => void) | null = null;

  private startReads(target: string): () => void {
    const { backend, projectId } = this.options;
    let base: DesignBase | null | undefined;
    let shelf: ShelfRow | null | undefined;
    // The two main reads: a failure of either stands in place of the design until a read succeeds.
    const failed = new Set<string>();
    const fail = (read: string) => (error: unknown) => {
      failed.add(read);
      this.set({ readFailure: failureMessage(error) });
    };
    const answered = (read: string) => {
      failed.delete(read);
      if (failed.size === 0 && this.view.readFailure !== null) this.set({ readFailure: null });
    };
    const stops = [
      backend.watch<DesignBase | null>(
        "designs:getBase",
        { projectId, target },
        (value) => {
          answered("design");
          base = value;
          this.receiveRemote(target, base, shelf);
        },
        fail("design"),
      ),
      backend.watch<ShelfRow | null>(
        "shelves:get",
        { projectId },
        (value) => {
          answered("shelf");
          shelf = value;
          this.receiveRemote(target, base, shelf);
        },
        fail("shelf"),
      ),
      backend.watch<ScreenshotAsset[]>(
        "assets:listScreenshots",
        { projectId },
        (value) => {
          this.screenshots = value;
          this.receiveRemote(target, base, shelf);
          this.set({});
        },
        // Without the list the design still opens, its empty frames left as they are.
        () => {
          this.screenshots = [];
          this.receiveRemote(target, base, shelf);
        },
      ),
    ];
    return () => stops.forEach((stop) => stop());
  }

  /** The base design of the current target as last received: undefined while loading. */
  remoteBase(): DesignBase | null | undefined {
    return this.remote.base;
  }

  /** New stored rows or shelf from the live queries: hydrates a document not loaded yet, else merges. */
  receiveRemote(target: string, base: DesignBase | null | undefined, shelf: ShelfRow | null | undefined): void {
    this.remote = { base, shelf };
    const known = base === undefined ? "loading" : base === null ? "absent" : "present";
    if (known !== this.view.base) this.set({ base: known });
    this.assembleRemote();
    const project = this.project();
    if (project && !project.documentHydrated && base && base.design.target === target && shelf !== undefined && this.screenshots !== undefined) {
      this.hydrate(base, shelf);
      return;
    }
    this.mergeRemote();
  }

  private assembleRemote(): ReturnType<typeof assembleDesign> | null {
    const { base, shelf } = this.remote;
    if (!base) return null;
    try {
      const assembled = assembleDesign(base, shelf?.document, this.assemblyCache);
      for (const [id, row] of assembled.rows) {
        const artboard = assembled.document.artboards.find((a) => a.id === id);
        if (artboard) this.baseCache.put(id, row.revision, artboard);
      }
      return assembled;
    } catch {
      return null;
    }
  }

  mergeRemote(): void {
    const project = this.project();
    const { base, shelf } = this.remote;
    if (!project?.documentHydrated || !project.document || !base || shelf === undefined) return;
    if (base.design._id !== project.cloudDesignId) return;
    if (this.saves.inFlight || this.view.busy || this.view.status === "conflict") return;
    const assembled = this.assembleRemote();
    if (!assembled) return;
    const themeJson = canonicalJson(assembled.document.theme);
    const result = mergeRemote(
      {
        document: project.document as DesignDocument,
        bindings: project.cloudArtboards ?? {},
        shelfRevision: project.cloudShelf?.revision ?? 0,
        dirty: this.saves.dirtySurfaces(),
        base: (id, revision) => this.baseCache.get(id, revision),
      },
      {
        rows: [...assembled.rows].map(([id, row]) => ({ rowId: row.rowId, revision: row.revision, artboard: assembled.document.artboards.find((a) => a.id === id)! })),
        shelf: assembled.document.shelf,
        ...(shelf?.shelfId ? { shelfId: shelf.shelfId } : {}),
        shelfRevision: shelf?.revision ?? 0,
        ...(themeJson !== this.lastTheme ? { theme: assembled.document.theme } : {}),
      },
    );
    if (result.conflicts.length > 0) {
      this.set({ status: "conflict" });
      return;
    }
    if (!result.changed) return;
    this.lastTheme = themeJson;
    this.options.store.getState().hydrateProjectDocument(this.options.projectId, {
      document: result.document,
      designId: project.cloudDesignId!,
      artboards: result.bindings,
      ...(result.shelf ? { shelf: result.shelf } : {}),
    });
    this.history.clear();
  }

  /**
   * Saves before the device changes; answers why it may not change yet, or null when it may.
   * Refused while a save runs or in conflict, and when the save leaves anything unsaved.
   */
  async prepareSwitch(): Promise<string | null> {
    if (this.saves.inFlight) return "Wait for the current cloud save before switching device";
    if (!this.document()) return null;
    const saved = this.view.status === "conflict" ? false : await this.save();
    if (this.view.status === "conflict") return DESIGNER_MESSAGES.conflictBeforeSwitch;
    if (!saved) return this.view.message ?? DESIGNER_MESSAGES.unsavedBeforeSwitch;
    return null;
  }

  // Conflicts ------------------------------------------------------------------

  useCloud(): void {
    const { base, shelf } = this.remote;
    if (this.view.status !== "conflict" || !base) return;
    this.saves.reset();
    this.history.clear();
    if (this.hydrate(base, shelf ?? null)) this.set({ status: "saved", message: null });
  }

  async saveAsCopy(): Promise<string[]> {
    const document = this.document();
    if (this.view.status !== "conflict" || !document) return [];
    this.set({ status: "saving" });
    const name = this.project()?.name ? `${this.project()!.name} conflict copy` : "Project conflict copy";
    try {
      const created = await this.options.backend.mutation<{
        designId: string;
        artboards: { documentId: string; artboardId: string; revision: number }[];
        replacedDesignIds?: string[];
      }>("designs:create", { projectId: this.options.projectId, name, document, replaceSameLocale: true });
      this.options.store.getState().hydrateProjectDocument(this.options.projectId, {
        document,
        designId: created.designId,
        artboards: Object.fromEntries(created.artboards.map((a) => [a.documentId, { artboardId: a.artboardId, revision: a.revision }])),
      });
      this.saves.reset();
      this.set({ status: "saved", message: null });
      return created.replacedDesignIds ?? [];
    } catch (error) {
      this.set({ status: "error", message: failureMessage(error) });
      return [];
    }
  }
}

function bindingsOf(rows: Map<string, { rowId: string; revision: number }>) {
  return Object.fromEntries([...rows].map(([id, row]) => [id, { artboardId: row.rowId, revision: row.revision }]));
}
