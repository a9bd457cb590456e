// Undo and redo of the designer: whole documents for local edits, command entries for the
// artboard commands the backend carries out, and groups so one gesture is one step.
import type { DesignDocument } from "../../shared/design/schema";

export const UNDO_LIMIT = 100;

export interface CommandEntry {
  undo: () => Promise<void>;
  redo: () => Promise<void>;
}

export type HistoryEntry = { kind: "document"; document: DesignDocument } | { kind: "command"; command: CommandEntry };

export interface HistoryHost {
  /** The open document, or null when none. */
  current(): DesignDocument | null;
  /** Writes a document to the store, counting its changes first. */
  write(before: DesignDocument | null, after: DesignDocument): void;
  busy(): boolean;
  setBusy(operation: "undo" | "redo" | null): void;
  showError(error: unknown): void;
  /** Takes away the error shown by an earlier failed command. */
  clearError(): void;
}

export class EditHistory {
  undoStack: HistoryEntry[] = [];
  redoStack: HistoryEntry[] = [];
  private lastGroup: string | null = null;

  constructor(private readonly host: HistoryHost) {}

  clear(): void {
    this.undoStack = [];
    this.redoStack = [];
    this.lastGroup = null;
  }

  endGroup(): void {
    this.lastGroup = null;
  }

  private pushUndo(entry: HistoryEntry): void {
    this.undoStack.push(entry);
    if (this.undoStack.length > UNDO_LIMIT) this.undoStack.splice(0, this.undoStack.length - UNDO_LIMIT);
  }

  /** Records `before` unless the edit continues the last group, then writes `after`. */
  commit(before: DesignDocument, after: DesignDocument, group?: string): void {
    if (!group || group !== this.lastGroup) this.pushUndo({ kind: "document", document: before });
    this.lastGroup = group ?? null;
    this.redoStack = [];
    this.host.write(before, after);
  }

  /** An edit computed from the latest store state: always its own step. */
  commitFromLatest(before: DesignDocument, after: DesignDocument): void {
    this.pushUndo({ kind: "document", document: before });
    this.lastGroup = null;
    this.redoStack = [];
    this.host.write(before, after);
  }

  pushCommand(command: CommandEntry): void {
    this.pushUndo({ kind: "command", command });
    this.lastGroup = null;
    this.redoStack = [];
  }

  undo(): Promise<void> {
    return this.step("undo");
  }

  redo(): Promise<void> {
    return this.step("redo");
  }

  private async step(direction: "undo" | "redo"): Promise<void> {
    if (this.host.busy()) return;
    const from = direction === "undo" ? this.undoStack : this.redoStack;
    const entry = from.pop();
    if (!entry) return;
    this.lastGroup = null;
    const push = (e: HistoryEntry) => (direction === "undo" ? this.redoStack.push(e) : this.pushUndo(e));
    if (entry.kind === "document") {
      const open = this.host.current();
      if (open) push({ kind: "document", document: open });
      this.host.write(open, entry.document);
      return;
    }
    this.host.setBusy(direction);
    this.host.clearError();
    try {
      await entry.command[direction]();
      push(entry);
    } catch (error) {
      from.push(entry);
      this.host.showError(error);
    } finally {
      this.host.setBusy(null);
    }
  }
}
