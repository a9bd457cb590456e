import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { createCreativeStore } from "../../backend/fakeCreative";
import { createUiStore } from "../../store/uiStore";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { device } from "../starterParts";
import { artboard, design, run, textLayer } from "../../shared/design/testFixtures";
import { AUTOSAVE_DELAY_MS, DesignerSession } from "./session";

const TARGET = "iphone-69-portrait";
const text = (id: string, x = 0): Element => textLayer([run("Hi")], { id, transform: { x, y: 0, width: 100, height: 50, rotation: 0, opacity: 1 } });
const moveTo = (a: Artboard, id: string, x: number): Artboard => ({
  ...a,
  elements: a.elements.map((e) => (e.id === id ? { ...e, transform: { ...e.transform, x } } : e)),
});

async function open(artboards: Artboard[], screenshots: { width: number; height: number }[] = []) {
  const { store: rows, handlers } = createCreativeStore();
  for (const [n, size] of screenshots.entries()) handlers.mutations!["assets:register"]!({ projectId: "p1", kind: "screenshot", fileName: `shot-${n + 1}.png`, ...size });
  const backend = createFakeBackend(handlers);
  const ui = createUiStore(null);
  ui.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, document: null, documentHydrated: false });
  handlers.mutations!["designs:create"]!({ projectId: "p1", name: "Demo", document: design(artboards) });
  const session = new DesignerSession({ store: ui, backend, projectId: "p1", inNativeApp: () => true });
  const stop = session.watchRemote(TARGET);
  await vi.advanceTimersByTimeAsync(0);
  const doc = () => session.document()!;
  const edit = (id: string, element: string, x: number) =>
    session.commit({ ...doc(), artboards: doc().artboards.map((a) => (a.id === id ? moveTo(a, element, x) : a)) }, TARGET);
  const designRows = () => [...rows.artboards.values()][0]!;
  /** A write from elsewhere that the designer hears of only with the next push. */
  const writeElsewhere = (index: number, change: (a: Artboard) => Artboard) => {
    const row = designRows()[index]!;
    designRows()[index] = { ...row, revision: row.revision + 1, document: change(row.document as unknown as Artboard) as never };
  };
  return { rows, backend, ui, session, stop, doc, edit, designRows, writeElsewhere };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("saving an open design", () => {
  it("recovers from a revision conflict by merging and saving again", async () => {
    const t = await open([artboard("a1", "One", [text("e1"), text("e2")])]);
    expect(t.doc().artboards).toHaveLength(1);
    t.edit("a1", "e1", 50);
    t.writeElsewhere(0, (a) => moveTo(a, "e2", 70));

    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.rows.log.filter((c) => c.name === "artboards:save")).toHaveLength(1);
    expect(t.session.view).toMatchObject({ status: "saving", message: null });
    expect(t.doc().artboards[0]!.elements.map((e) => e.transform.x)).toEqual([50, 70]);

    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.session.view.status).toBe("saved");
    const saved = t.designRows()[0]!;
    expect(saved.revision).toBe(3);
    expect((saved.document as unknown as Artboard).elements.map((e) => e.transform.x)).toEqual([50, 70]);
    expect(t.rows.log.filter((c) => c.name === "artboards:save").map((c) => c.args.expectedRevision)).toEqual([1, 2]);
    t.stop();
  });

  it("keeps the history through the echo of its own save and empties it for a remote change", async () => {
    const t = await open([artboard("a1", "One", [text("e1"), text("e2")])]);
    t.edit("a1", "e1", 50);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.session.view.status).toBe("saved");
    expect(t.session.history.undoStack).toHaveLength(1);

    t.writeElsewhere(0, (a) => moveTo(a, "e2", 9));
    t.backend.refresh();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.doc().artboards[0]!.elements[1]!.transform.x).toBe(9);
    expect(t.session.history.undoStack).toHaveLength(0);
  });

  it("saves again about 3 s after edits made while a save ran", async () => {
    const t = await open([artboard("a1", "One", [text("e1")])]);
    t.edit("a1", "e1", 1);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 1);
    const saving = t.session.save();
    t.edit("a1", "e1", 2);
    expect(await saving).toBe(false);
    expect(t.session.view.status).toBe("saving");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.session.view.status).toBe("saved");
    expect((t.designRows()[0]!.document as unknown as Artboard).elements[0]!.transform.x).toBe(2);
  });

  it("saves edits made during a save that outlasts the autosave delay once that save ends", async () => {
    const t = await open([artboard("a1", "One", [text("e1")])]);
    const mutation = t.backend.mutation;
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    t.backend.mutation = (async (name: string, args?: Record<string, unknown>) => {
      if (name === "artboards:save") await held;
      return mutation(name, args);
    }) as typeof mutation;
    t.edit("a1", "e1", 1);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    t.edit("a1", "e1", 2);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.session.view.status).toBe("saved");
    expect((t.designRows()[0]!.document as unknown as Artboard).elements[0]!.transform.x).toBe(2);
    t.stop();
  });

  it("turns an artboard deleted elsewhere with unsaved edits into a conflict that Save as copy keeps", async () => {
    const t = await open([artboard("a1", "One", [text("e1")]), artboard("a2", "Two", [text("e2")])]);
    t.edit("a1", "e1", 44);
    t.designRows().splice(0, 1);

    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.session.view.status).toBe("conflict");
    expect(t.ui.getState().projects[0]!.cloudArtboards).toHaveProperty("a1");
    expect(t.doc().artboards.map((a) => a.id)).toEqual(["a1", "a2"]);

    await t.session.saveAsCopy();
    const copy = t.rows.log.find((c) => c.name === "designs:create" && c.args.name === "Demo conflict copy");
    const kept = (copy!.args.document as DesignDocument).artboards[0]!;
    expect(kept.elements[0]!.transform.x).toBe(44);
    expect(t.session.view.status).toBe("saved");
  });

  it("leaves conflict for the stored design with Use cloud", async () => {
    const t = await open([artboard("a1", "One", [text("e1")])]);
    t.edit("a1", "e1", 5);
    t.writeElsewhere(0, (a) => moveTo(a, "e1", 6));
    t.backend.refresh();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.session.view.status).toBe("conflict");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.rows.log.filter((c) => c.name === "artboards:save")).toHaveLength(0);

    t.session.useCloud();
    expect(t.session.view.status).toBe("saved");
    expect(t.doc().artboards[0]!.elements[0]!.transform.x).toBe(6);
    expect(t.session.saves.hasUnsaved()).toBe(false);
  });

  it("drops an edit from the latest document once the workspace edits another target", async () => {
    const t = await open([artboard("a1", "One", [text("e1")])]);
    t.session.target = "ipad-13-portrait";
    t.session.commitFromLatest((latest) => ({ ...latest, artboards: [moveTo(latest.artboards[0]!, "e1", 90)] }));
    expect(t.doc().artboards[0]!.elements[0]!.transform.x).toBe(0);
    t.session.target = TARGET;
    t.session.commitFromLatest((latest) => ({ ...latest, artboards: [moveTo(latest.artboards[0]!, "e1", 90)] }));
    expect(t.doc().artboards[0]!.elements[0]!.transform.x).toBe(90);
    t.stop();
  });

  it("lets the device change only after everything is saved", async () => {
    const t = await open([artboard("a1", "One", [text("e1")])]);
    t.edit("a1", "e1", 3);
    const running = t.session.save();
    expect(await t.session.prepareSwitch()).toBe("Wait for the current cloud save before switching device");
    await running;
    expect(await t.session.prepareSwitch()).toBeNull();

    t.edit("a1", "e1", 4);
    t.writeElsewhere(0, (a) => moveTo(a, "e1", 8));
    t.backend.refresh();
    await vi.advanceTimersByTimeAsync(0);
    expect(await t.session.prepareSwitch()).toBe("Choose Use cloud or Save as copy before switching device.");
    expect(t.rows.log.filter((c) => c.name === "artboards:save")).toHaveLength(1);
  });

  it("fills empty device frames with fitting screenshots round-robin and saves them", async () => {
    const frame = (id: string, shot?: string) => device("builtin:iphone-frame", id, { x: 0, y: 0, width: 400 }, shot);
    const t = await open(
      [artboard("a1", "One", [frame("f1"), frame("f2", "kept")]), artboard("a2", "Two", [frame("f3")]), artboard("a3", "Three", [text("e1")])],
      [{ width: 1290, height: 2796 }, { width: 2048, height: 2732 }, { width: 1206, height: 2622 }],
    );
    // The iPad-shaped picture (asset_2) is more than 6 % off the phone's shape.
    const shots = t.doc().artboards.map((a) => a.elements.map((e) => (e.type === "deviceFrame" ? (e.screenshotAssetId ?? null) : "text")));
    expect(shots).toEqual([["asset_1", "kept"], ["asset_3"], ["text"]]);
    expect(t.session.view.status).toBe("saving");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(t.rows.log.filter((c) => c.name === "artboards:save").map((c) => (c.args.document as Artboard).id).sort()).toEqual(["a1", "a2"]);
    expect(t.session.view.status).toBe("saved");
  });
});

describe("deleted designs in the fake backend", () => {
  it("keeps a removed design 30 days, restores it and swaps out the one made meanwhile", async () => {
    let now = 1_000_000;
    const { store, handlers } = createCreativeStore({ now: () => now });
    const make = () => handlers.mutations!["designs:create"]!({ projectId: "p1", name: "Demo", document: design([artboard("a1")]) }) as { designId: string };
    const first = make().designId;
    expect(handlers.mutations!["designs:removeTarget"]!({ projectId: "p1", target: "iphone-69-portrait" })).toEqual({ designIds: [first] });
    const second = make().designId;
    const listed = (at: number) => handlers.queries!["designs:listDeleted"]!({ projectId: "p1", now: at });
    expect(listed(now)).toEqual([{ designId: first, target: "iphone-69-portrait", locale: "en-US", deletedAt: now }]);
    expect(listed(now + 30 * 86_400_000)).toEqual([]);

    now += 5;
    handlers.mutations!["designs:restoreDesigns"]!({ projectId: "p1", designIds: [first] });
    expect([...store.designs.keys()]).toEqual([first]);
    expect((listed(now) as { designId: string }[]).map((d) => d.designId)).toEqual([second]);
  });
});

describe("the design's main reads", () => {
  it.each(["designs:getBase", "shelves:get"])("stands a failed %s in place of the design until Try again reads it", async (read) => {
    const { handlers } = createCreativeStore();
    handlers.mutations!["designs:create"]!({ projectId: "p1", name: "Demo", document: design([artboard("a1", "One")]) });
    const backend = createFakeBackend(handlers);
    const real = handlers.queries![read]!;
    let failing = true;
    backend.handle({ queries: { [read]: (args) => (failing ? Promise.reject(new Error("The backend could not be reached.")) : real(args)) } });
    const ui = createUiStore(null);
    ui.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, document: null, documentHydrated: false });
    const session = new DesignerSession({ store: ui, backend, projectId: "p1", inNativeApp: () => true });
    const stop = session.watchRemote(TARGET);
    await vi.advanceTimersByTimeAsync(0);
    expect(session.view.readFailure).toBe("The backend could not be reached.");
    expect(session.document()).toBeNull();

    session.retryReads();
    await vi.advanceTimersByTimeAsync(0);
    expect(session.view.readFailure).toBe("The backend could not be reached.");
    failing = false;
    session.retryReads();
    await vi.advanceTimersByTimeAsync(0);
    expect(session.view.readFailure).toBeNull();
    expect(session.document()?.artboards.map((a) => a.id)).toEqual(["a1"]);
    stop();
  });
});
