import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { createCreativeStore } from "../../backend/fakeCreative";
import { createUiStore } from "../../store/uiStore";
import type { Artboard } from "../../shared/design/schema";
import { artboard, design } from "../../shared/design/testFixtures";
import { ArtboardCommands, deletionQuestion, keepsActive } from "./artboardCommands";
import { DesignerSession } from "./session";

async function open(count: number, target = "iphone-69-portrait") {
  const { store: rows, handlers } = createCreativeStore();
  const backend = createFakeBackend(handlers);
  const ui = createUiStore(null);
  ui.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, document: null, documentHydrated: false });
  const boards = Array.from({ length: count }, (_, i) => artboard(`a${i + 1}`, `Screenshot ${i + 1}`));
  handlers.mutations!["designs:create"]!({ projectId: "p1", name: "Demo", document: design(boards, { target }) });
  const session = new DesignerSession({ store: ui, backend, projectId: "p1", inNativeApp: () => true });
  const stop = session.watchRemote(target);
  await vi.advanceTimersByTimeAsync(0);
  // The active surface as the workspace keeps it.
  const active = { id: null as string | null };
  const commands = new ArtboardCommands(session, (id, keepCurrent) => {
    active.id = keepCurrent && keepsActive(active.id, session.document()) ? active.id : id;
  });
  const ids = () => session.document()!.artboards.map((a: Artboard) => a.id);
  const stored = () => [...rows.artboards.values()][0]!.map((r) => r.documentId);
  return { session, commands, ids, stored, stop, rows, active };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("artboard commands", () => {
  it("deletes 4 of 5 and says one is kept", async () => {
    const t = await open(5);
    await t.commands.delete(["a1", "a2", "a3", "a4", "a5"]);
    expect(t.ids()).toEqual(["a5"]);
    expect(t.stored()).toEqual(["a5"]);
    expect(t.session.view.error).toBe("A design keeps at least one screenshot.");
  });

  it("undoes two deletions by recreating both at their places with new rows, and redoes them", async () => {
    const t = await open(4);
    const before = [...t.rows.artboards.values()][0]!.map((r) => r._id);
    await t.commands.delete(["a2", "a4"]);
    expect(t.ids()).toEqual(["a1", "a3"]);
    await t.session.history.undo();
    expect(t.ids()).toEqual(["a1", "a2", "a3", "a4"]);
    expect(t.stored()).toEqual(["a1", "a2", "a3", "a4"]);
    const after = [...t.rows.artboards.values()][0]!.map((r) => r._id);
    expect(after[1]).not.toBe(before[1]);
    await t.session.history.redo();
    expect(t.ids()).toEqual(["a1", "a3"]);
  });

  it("asks about the artboards it will delete, and refuses at once when none may go", () => {
    const doc = design([artboard("a1", "One"), artboard("a2", "Two"), artboard("a3", "Three")]);
    expect(deletionQuestion(doc, ["a1", "a2", "a3"])).toEqual({ title: "Delete 2 screenshots?" });
    expect(deletionQuestion(doc, ["a3", "a1", "a2"])).toEqual({ title: "Delete 2 screenshots?" });
    expect(deletionQuestion(doc, ["a2"])).toEqual({ title: "Delete “Two”?" });
    expect(deletionQuestion(design([artboard("a1", "One")]), ["a1"])).toEqual({ refused: "A design keeps at least one screenshot." });
  });

  it("keeps the active artboard when it is still there, else activates the one at the first removed place", async () => {
    const t = await open(5);
    t.active.id = "a1";
    await t.commands.delete(["a3", "a4"]);
    expect(t.active.id).toBe("a1");
    t.active.id = "a2";
    await t.commands.delete(["a2"]);
    expect([t.ids(), t.active.id]).toEqual([["a1", "a5"], "a5"]);
    t.active.id = "shelf";
    await t.commands.delete(["a1"]);
    expect(t.active.id).toBe("shelf");
  });

  it("duplicates only as many as fit and says how many more fit", async () => {
    const t = await open(18);
    const copies = await t.commands.duplicate(["a1", "a2", "a3"]);
    expect(t.ids().length).toBe(20);
    expect(t.ids().slice(0, 4)).toEqual(["a1", expect.any(String), "a2", expect.any(String)]);
    // The copies become the batch; the last is active.
    expect(copies).toEqual([t.ids()[1], t.ids()[3]]);
    expect(t.active.id).toBe(t.ids()[3]);
    expect(t.session.view.error).toBe("Only 2 more screenshots fit in this design.");
    await t.commands.duplicate(["a1"]);
    expect(t.session.view.error).toBe("A design can hold up to 20 screenshots.");
  });

  it("creates an artboard beyond the store maximum as skipped", async () => {
    const t = await open(10);
    await t.commands.addBlank();
    const added = t.session.document()!.artboards[10]!;
    expect(added).toMatchObject({ name: "Screenshot 11", excluded: true });
    await vi.advanceTimersByTimeAsync(3000);
    expect(t.rows.log.filter((c) => c.name === "artboards:save")).toHaveLength(0);
    expect(t.session.view.status).toBe("saved");
  });

  it("moves an artboard right in the backend and undoes the move", async () => {
    const t = await open(3);
    await t.commands.move("a1", "right");
    expect(t.ids()).toEqual(["a2", "a1", "a3"]);
    expect(t.stored()).toEqual(["a2", "a1", "a3"]);
    await t.session.history.undo();
    expect(t.stored()).toEqual(["a1", "a2", "a3"]);
    await t.commands.move("a3", "right");
    expect(t.ids()).toEqual(["a1", "a2", "a3"]);
  });
});
