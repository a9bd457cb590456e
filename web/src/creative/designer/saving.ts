// Change tracking and the save protocol of the open design: counters per surface, one save at
// a time, each row written with the revision it was last seen at.
import { rememberSavedArtboard, type ArtboardCache } from "../assemble";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { CloudArtboardBinding, CloudShelf } from "../../store/uiStore";
import { BaseCache } from "./baseCache";
import { canonicalJson } from "./merge";

export type SaveStatus = "saved" | "saving" | "error" | "conflict";
export const SHELF_SURFACE = "shelf";
export const ARTBOARD_NOT_FOUND = "Artboard not found";
export const REVISION_CONFLICT = "REVISION_CONFLICT";

export interface SaveBackend {
  saveArtboard(args: { artboardId: string; expectedRevision: number; schemaVersion: number; document: Artboard }): Promise<{ revision: number }>;
  saveShelf(args: { projectId: string; expectedRevision: number; schemaVersion: number; document: DesignDocument["shelf"] }): Promise<{ shelfId: string; revision: number }>;
}

/** What the session reads and writes of the project record in the global store. */
export interface SaveBindings {
  projectId(): string;
  artboards(): Record<string, CloudArtboardBinding> | undefined;
  shelf(): CloudShelf | undefined;
  updateArtboardRevision(localId: string, revision: number): void;
  updateShelf(shelf: { shelfId: string; revision: number }): void;
  removeArtboardBinding(localId: string): void;
}

export interface SaveSessionOptions {
  backend: SaveBackend;
  bindings: SaveBindings;
  inNativeApp: () => boolean;
  setStatus: (status: SaveStatus, message?: string | null) => void;
  errorMessage: (error: unknown) => string;
  assemblyCache: ArtboardCache;
  baseCache: BaseCache;
  /** Called after every save attempt (the merge listens to it). */
  onSaveEnded?: () => void;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class SaveSession {
  private changes = new Map<string, number>();
  private saved = new Map<string, number>();
  readonly deleting = new Set<string>();
  private running: Promise<void> | null = null;
  saveTick = 0;

  constructor(private readonly options: SaveSessionOptions) {}

  get inFlight(): boolean {
    return this.running !== null;
  }

  reset(): void {
    this.changes.clear();
    this.saved.clear();
    this.deleting.clear();
  }

  /** Counts a committed edit on every surface whose content differs. */
  markChanges(before: DesignDocument | null, after: DesignDocument): void {
    const old = new Map((before?.artboards ?? []).map((a) => [a.id, a]));
    for (const artboard of after.artboards) {
      const previous = old.get(artboard.id);
      if (previous !== artboard && canonicalJson(previous) !== canonicalJson(artboard)) this.bump(artboard.id);
    }
    if (before?.shelf !== after.shelf && canonicalJson(before?.shelf) !== canonicalJson(after.shelf)) this.bump(SHELF_SURFACE);
  }

  markChanged(surfaceId: string): void {
    this.bump(surfaceId);
  }

  private bump(surfaceId: string): void {
    this.changes.set(surfaceId, (this.changes.get(surfaceId) ?? 0) + 1);
  }

  isDirty(surfaceId: string): boolean {
    return (this.changes.get(surfaceId) ?? 0) > (this.saved.get(surfaceId) ?? 0);
  }

  dirtySurfaces(): Set<string> {
    return new Set([...this.changes.keys()].filter((id) => this.isDirty(id)));
  }

  hasUnsaved(): boolean {
    return this.inFlight || this.dirtySurfaces().size > 0;
  }

  /** Forgets both counters of a surface (an artboard just stored as it is). */
  forgetCounters(surfaceId: string): void {
    this.changes.delete(surfaceId);
    this.saved.delete(surfaceId);
  }

  dropBinding(localId: string): void {
    this.changes.delete(localId);
    this.saved.delete(localId);
    this.options.bindings.removeArtboardBinding(localId);
  }

  /** Resolves once no save runs (again after any that starts meanwhile), whatever their outcome. */
  async idle(): Promise<void> {
    while (this.running) await this.running.catch(() => {});
  }

  /** Waits for the running saves to end, whatever their outcome, then saves `current()`. */
  async flush(current: () => DesignDocument | null): Promise<boolean> {
    await this.idle();
    const document = current();
    return document ? this.save(document) : true;
  }

  /** Writes every dirty surface; true when nothing is left unsaved. */
  async save(document: DesignDocument): Promise<boolean> {
    const { inNativeApp, bindings, setStatus } = this.options;
    if (!inNativeApp()) return true;
    if (this.running) return false;
    if (!bindings.artboards() || Object.keys(bindings.artboards()!).length === 0) return true;
    const dirty = document.artboards
      .filter((a) => !this.deleting.has(a.id) && this.isDirty(a.id))
      .map((artboard) => ({ artboard, counter: this.changes.get(artboard.id) ?? 0 }));
    const shelfDirty = this.isDirty(SHELF_SURFACE);
    if (dirty.length === 0 && !shelfDirty) {
      setStatus("saved");
      return true;
    }
    setStatus("saving");
    let finish!: () => void;
    this.running = new Promise<void>((resolve) => (finish = resolve));
    try {
      if (shelfDirty) await this.saveShelf(document);
      for (const entry of dirty) {
        const outcome = await this.saveArtboard(document, entry.artboard, entry.counter);
        if (outcome === "stop") {
          setStatus("saving");
          return false;
        }
      }
      if (this.dirtySurfaces().size > 0) {
        setStatus("saving");
        return false;
      }
      setStatus("saved");
      return true;
    } catch (error) {
      if (errorText(error).includes(REVISION_CONFLICT)) setStatus("saving");
      else setStatus("error", this.options.errorMessage(error));
      return false;
    } finally {
      this.running = null;
      finish();
      this.saveTick += 1;
      this.options.onSaveEnded?.();
    }
  }

  private async saveShelf(document: DesignDocument): Promise<void> {
    const counter = this.changes.get(SHELF_SURFACE) ?? 0;
    const result = await this.options.backend.saveShelf({
      projectId: this.options.bindings.projectId(),
      expectedRevision: this.options.bindings.shelf()?.revision ?? 0,
      schemaVersion: document.schemaVersion,
      document: document.shelf,
    });
    this.options.bindings.updateShelf({ shelfId: result.shelfId, revision: result.revision });
    this.saved.set(SHELF_SURFACE, counter);
  }

  private async saveArtboard(document: DesignDocument, artboard: Artboard, counter: number): Promise<"next" | "stop"> {
    const binding = this.options.bindings.artboards()?.[artboard.id];
    if (!binding) {
      this.dropBinding(artboard.id);
      return "next";
    }
    try {
      const { revision } = await this.options.backend.saveArtboard({
        artboardId: binding.artboardId,
        expectedRevision: binding.revision,
        schemaVersion: document.schemaVersion,
        document: artboard,
      });
      this.options.bindings.updateArtboardRevision(artboard.id, revision);
      this.saved.set(artboard.id, counter);
      const stored = rememberSavedArtboard(this.options.assemblyCache, binding.artboardId, artboard, revision);
      this.options.baseCache.put(artboard.id, revision, stored);
      return "next";
    } catch (error) {
      // A row deleted elsewhere while this artboard holds unsaved edits: keep the binding so the
      // merge sees a bound, dirty artboard missing remotely and reports a conflict instead of
      // forgetting the edits.
      if (errorText(error).includes(ARTBOARD_NOT_FOUND)) return "stop";
      throw error;
    }
  }
}
