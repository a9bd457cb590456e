// Artboard commands the backend carries out at once (create, remove, reorder), recorded as
// command entries of the edit history, and the user commands built on them.
import { duplicateArtboard, newBlankArtboard, randomId } from "../document";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { designLimit, targetOrFallback } from "../../shared/design/targets";
import type { DesignerSession } from "./session";

export const ARTBOARD_TEXTS = {
  notReady: "Cloud design is not ready yet",
  missingBinding: "Missing cloud binding for this artboard",
  missingOrderBinding: "Missing cloud binding for artboard order",
  keepOne: "A design keeps at least one screenshot.",
  full: "A design can hold up to <limit> screenshots.",
  onlyMore: { one: "Only <n> more screenshot fits in this design.", other: "Only <n> more screenshots fit in this design." },
} as const;

/** What deleting artboards asks first: the confirmation's title for those taken, or why none may go. */
export function deletionQuestion(doc: DesignDocument, ids: readonly string[]): { title: string } | { refused: string } {
  const taken = ids.slice(0, doc.artboards.length - 1);
  if (taken.length === 0) return { refused: ARTBOARD_TEXTS.keepOne };
  const one = taken.length === 1 ? doc.artboards.find((a) => a.id === taken[0]) : undefined;
  return { title: one ? `Delete “${one.name}”?` : `Delete ${taken.length} screenshots?` };
}

/** Whether the active surface stays after artboards were removed: the shelf, the first artboard (null) or one still there. */
export function keepsActive(active: string | null, doc: DesignDocument | null): boolean {
  return active === null || active === "shelf" || Boolean(doc?.artboards.some((a) => a.id === active));
}

export interface Placed {
  artboard: Artboard;
  order: number;
}

export class ArtboardCommands {
  constructor(
    private readonly session: DesignerSession,
    /** Makes an artboard active and clears the element selection; with `keepCurrent` an active surface that still exists stays. */
    private readonly onActivate: (artboardId: string | null, keepCurrent?: boolean) => void = () => {},
  ) {}

  private doc(): DesignDocument {
    const doc = this.session.document();
    if (!doc) throw new Error(ARTBOARD_TEXTS.notReady);
    return doc;
  }

  private write(doc: DesignDocument): void {
    this.session.writeQuietly(doc);
  }

  /** Stores new artboards at their places, last first when several. */
  async create(items: readonly Placed[]): Promise<void> {
    const designId = this.session.project()?.cloudDesignId;
    if (!designId) throw new Error(ARTBOARD_TEXTS.notReady);
    for (const { artboard, order } of items) {
      const doc = this.doc();
      const target = targetOrFallback(doc.target);
      const included = doc.artboards.filter((a) => !a.excluded).length;
      const stored = !artboard.excluded && included >= target.maxScreenshots ? { ...artboard, excluded: true } : artboard;
      const row = await this.session.backend.mutation<{ artboardId: string; revision: number }>("artboards:create", {
        designId,
        order,
        schemaVersion: doc.schemaVersion,
        document: stored,
      });
      this.session.bindArtboard(stored.id, { artboardId: row.artboardId, revision: row.revision });
      const now = this.doc();
      const artboards = now.artboards.filter((a) => a.id !== stored.id);
      artboards.splice(Math.min(order, artboards.length), 0, stored);
      this.write({ ...now, artboards });
    }
  }

  /** Removes artboards from the backend and the document; answers them with their former places. */
  async remove(ids: readonly string[]): Promise<Placed[]> {
    const removed: Placed[] = [];
    for (const id of ids) {
      const doc = this.doc();
      const order = doc.artboards.findIndex((a) => a.id === id);
      if (order < 0 || doc.artboards.length <= 1) continue;
      const binding = this.session.project()?.cloudArtboards?.[id];
      if (!binding) throw new Error(ARTBOARD_TEXTS.missingBinding);
      this.session.saves.deleting.add(id);
      try {
        await this.session.backend.mutation("artboards:remove", { artboardId: binding.artboardId, expectedRevision: binding.revision });
      } finally {
        this.session.saves.deleting.delete(id);
      }
      this.session.saves.dropBinding(id);
      const now = this.doc();
      removed.push({ artboard: doc.artboards[order]!, order });
      this.write({ ...now, artboards: now.artboards.filter((a) => a.id !== id) });
    }
    if (removed.length > 0) {
      const left = this.doc().artboards;
      const first = Math.min(...removed.map((r) => r.order));
      this.onActivate(left[Math.min(first, left.length - 1)]?.id ?? null, true);
    }
    return removed;
  }

  async reorder(ids: readonly string[]): Promise<void> {
    const designId = this.session.project()?.cloudDesignId;
    if (!designId) throw new Error(ARTBOARD_TEXTS.notReady);
    const bindings = this.session.project()?.cloudArtboards ?? {};
    if (ids.some((id) => !bindings[id])) throw new Error(ARTBOARD_TEXTS.missingOrderBinding);
    await this.session.backend.mutation("artboards:reorder", { designId, artboardIds: ids.map((id) => bindings[id]!.artboardId) });
    const doc = this.doc();
    const byId = new Map(doc.artboards.map((a) => [a.id, a]));
    this.write({ ...doc, artboards: ids.map((id) => byId.get(id)!).filter(Boolean) });
  }

  private async busy<T>(operation: "blank" | "duplicate" | "delete" | "reorder", run: () => Promise<T>): Promise<T | undefined> {
    if (this.session.view.busy) return undefined;
    this.session.set({ busy: operation, error: null });
    try {
      return await run();
    } catch (error) {
      this.session.showError(error);
      return undefined;
    } finally {
      this.session.set({ busy: null });
    }
  }

  /** A blank artboard at the end (or one holding `elements`), recorded and made active. */
  addBlank(elements?: (artboard: Artboard) => Element[]): Promise<void> {
    return this.busy("blank", async () => {
      const doc = this.doc();
      if (doc.artboards.length >= designLimit(targetOrFallback(doc.target))) return;
      const blank = newBlankArtboard(doc, randomId());
      const placed = [{ artboard: elements ? { ...blank, elements: elements(blank) } : blank, order: doc.artboards.length }];
      await this.create(placed);
      this.recordCreation(placed);
      this.onActivate(placed[0]!.artboard.id);
    }) as Promise<void>;
  }

  /** Copies each artboard right after its source while there is room; answers the copies' ids. */
  async duplicate(ids: readonly string[]): Promise<string[]> {
    const placed: Placed[] = [];
    await this.busy("duplicate", async () => {
      const doc = this.doc();
      const room = designLimit(targetOrFallback(doc.target)) - doc.artboards.length;
      if (room <= 0) throw new Error(ARTBOARD_TEXTS.full.replace("<limit>", String(designLimit(targetOrFallback(doc.target)))));
      const taken = ids.slice(0, room);
      for (const id of taken) {
        const now = this.doc();
        const index = now.artboards.findIndex((a) => a.id === id);
        if (index < 0) continue;
        const copy = duplicateArtboard(now.artboards[index]!, randomId(), now.artboards.map((a) => a.name));
        const item = { artboard: copy, order: index + 1 };
        await this.create([item]);
        placed.push(item);
      }
      this.recordCreation(placed);
      if (placed.length > 0) this.onActivate(placed[placed.length - 1]!.artboard.id);
      if (ids.length > taken.length) {
        const texts = ARTBOARD_TEXTS.onlyMore;
        throw new Error((room === 1 ? texts.one : texts.other).replace("<n>", String(room)));
      }
    });
    return placed.map((p) => p.artboard.id);
  }

  /** Deletes all but one at most; recorded so undo recreates them at their places. */
  delete(ids: readonly string[]): Promise<void> {
    return this.busy("delete", async () => {
      const doc = this.doc();
      const taken = ids.slice(0, doc.artboards.length - 1);
      if (taken.length === 0) throw new Error(ARTBOARD_TEXTS.keepOne);
      const removed = await this.remove(taken);
      this.session.history.pushCommand({
        undo: async () => {
          // Each place was taken after the earlier removals, so the last removed goes back first.
          await this.create([...removed].reverse());
          this.onActivate(removed[removed.length - 1]?.artboard.id ?? null);
        },
        redo: async () => {
          await this.remove(removed.map((r) => r.artboard.id));
        },
      });
      if (taken.length < ids.length) throw new Error(ARTBOARD_TEXTS.keepOne);
    }) as Promise<void>;
  }

  /** Swaps an artboard with its neighbour; recorded. */
  move(id: string, direction: "left" | "right"): Promise<void> {
    return this.busy("reorder", async () => {
      const before = this.doc().artboards.map((a) => a.id);
      const at = before.indexOf(id);
      const to = direction === "left" ? at - 1 : at + 1;
      if (at < 0 || to < 0 || to >= before.length) return;
      const after = [...before];
      [after[at], after[to]] = [after[to]!, after[at]!];
      await this.reorder(after);
      this.session.history.pushCommand({ undo: () => this.reorder(before), redo: () => this.reorder(after) });
    }) as Promise<void>;
  }

  private recordCreation(placed: readonly Placed[]): void {
    if (placed.length === 0) return;
    this.session.history.pushCommand({
      undo: async () => {
        await this.remove([...placed].reverse().map((p) => p.artboard.id));
      },
      redo: async () => {
        await this.create([...placed]);
        this.onActivate(placed[0]!.artboard.id);
      },
    });
  }
}
