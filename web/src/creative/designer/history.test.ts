import { describe, expect, it, vi } from "vitest";
import type { DesignDocument } from "../../shared/design/schema";
import { artboard, design } from "../../shared/design/testFixtures";
import { EditHistory, UNDO_LIMIT, type HistoryHost } from "./history";

const version = (n: number) => design([{ ...artboard("a1"), revision: n }]);

function host() {
  let open: DesignDocument = version(0);
  let busy: string | null = null;
  let errors: unknown[] = [];
  const h: HistoryHost = {
    current: () => open,
    write: (_, after) => (open = after),
    busy: () => busy !== null,
    setBusy: (b) => (busy = b),
    showError: (e) => errors.push(e),
    clearError: () => (errors = []),
  };
  const history = new EditHistory(h);
  const commit = (n: number, group?: string) => history.commit(open, version(n), group);
  return { history, commit, open: () => open.artboards[0]!.revision, errors: () => errors, setBusy: (b: string | null) => (busy = b) };
}

describe("edit history", () => {
  it("keeps the newest 100 steps", async () => {
    const t = host();
    for (let n = 1; n <= UNDO_LIMIT + 1; n++) t.commit(n);
    expect(t.history.undoStack).toHaveLength(UNDO_LIMIT);
    for (let n = 0; n < UNDO_LIMIT; n++) await t.history.undo();
    expect(t.open()).toBe(1);
  });

  it("makes one step of a scrub and two of two scrubs", async () => {
    const t = host();
    for (let n = 10; n <= 50; n += 10) t.commit(n, "scrub-1");
    expect(t.history.undoStack).toHaveLength(1);
    t.history.endGroup();
    t.commit(60, "scrub-1");
    expect(t.history.undoStack).toHaveLength(2);
    await t.history.undo();
    await t.history.undo();
    expect(t.open()).toBe(0);
    await t.history.redo();
    expect(t.open()).toBe(50);
  });

  it("runs command entries, ignores keys while busy and keeps a failing command on its stack", async () => {
    const t = host();
    let release!: () => void;
    const undo = vi.fn(() => new Promise<void>((resolve) => (release = resolve)));
    t.history.pushCommand({ undo, redo: vi.fn().mockRejectedValue(new Error("Artboard not found")) });
    t.commit(1);
    await t.history.undo();
    const running = t.history.undo();
    t.setBusy("undo");
    await t.history.undo();
    expect(undo).toHaveBeenCalledTimes(1);
    t.setBusy(null);
    release();
    await running;
    expect(t.history.redoStack.map((e) => e.kind)).toEqual(["document", "command"]);

    await t.history.redo();
    expect(t.errors()).toHaveLength(1);
    expect(t.history.redoStack.map((e) => e.kind)).toEqual(["document", "command"]);
  });

  it("takes away the error of a failed command when the next command runs", async () => {
    const t = host();
    t.history.pushCommand({ undo: vi.fn().mockResolvedValue(undefined), redo: vi.fn().mockRejectedValue(new Error("Artboard not found")) });
    await t.history.undo();
    await t.history.redo();
    expect(t.errors()).toHaveLength(1);
    t.history.redoStack.push({ kind: "command", command: { undo: vi.fn(), redo: vi.fn().mockResolvedValue(undefined) } });
    await t.history.redo();
    expect(t.errors()).toEqual([]);
  });
});
