import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { newModel, templateScene, type SceneDocument } from "./sceneDocument";
import { changeKey, CONFLICT_MESSAGE, SceneSession, type SessionDeps } from "./session";

const base = () => templateScene("studio-iphone");
const withExposure = (doc: SceneDocument, exposure: number): SceneDocument => ({ ...doc, render: { ...doc.render, exposure } });

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

let clock = 0;
beforeEach(() => {
  vi.useFakeTimers();
  clock = 0;
});
afterEach(() => vi.useRealTimers());

function open(update: SessionDeps["update"] = async (a) => ({ revision: a.expectedRevision + 1 })) {
  return new SceneSession({ sceneId: "s1", document: base(), name: "Hero", revision: 3 }, { update, now: () => clock });
}

describe("change keys", () => {
  it("names fields, list items and list changes", () => {
    const doc = base();
    const light = doc.lights[1]!;
    expect(changeKey(doc, withExposure(doc, 2))).toBe("render");
    expect(changeKey(doc, { ...doc, lights: doc.lights.map((l) => (l === light ? { ...l, intensity: 5, color: "#000" } : l)) })).toBe(
      `lights:${light.id}:color,intensity`,
    );
    expect(changeKey(doc, { ...doc, objects: [...doc.objects, newModel()] })).toBe("objects:list");
    expect(changeKey(doc, doc)).toBe("");
  });
});

describe("history", () => {
  it("a 2 s slider drag is one undo step, an 800 ms pause splits, adding an object starts one", () => {
    const session = open();
    let doc = session.snapshot.document;
    for (let t = 0; t <= 2000; t += 100) {
      clock = t;
      doc = withExposure(doc, 1.01 + t / 10000);
      session.edit(doc);
    }
    expect(session.snapshot.undo).toHaveLength(1);
    clock += 800;
    session.edit(withExposure(doc, 3));
    expect(session.snapshot.undo).toHaveLength(2);
    clock += 10;
    session.edit({ ...session.snapshot.document, objects: [...doc.objects, newModel()] });
    clock += 10;
    session.edit({ ...session.snapshot.document, objects: [...session.snapshot.document.objects, newModel()] });
    expect(session.snapshot.undo).toHaveLength(4);
    session.undo();
    expect(session.snapshot.document.objects).toHaveLength(2);
    expect(session.snapshot.redo).toHaveLength(1);
    session.redo();
    expect(session.snapshot.document.objects).toHaveLength(3);
  });
});

describe("saving", () => {
  it("three edits during a save give one follow-up save on the new revision", async () => {
    const first = deferred<{ revision: number }>();
    const update = vi.fn<SessionDeps["update"]>().mockReturnValueOnce(first.promise).mockResolvedValue({ revision: 5 });
    const session = open(update);
    session.edit(withExposure(session.snapshot.document, 2));
    await vi.advanceTimersByTimeAsync(2000);
    expect(update).toHaveBeenCalledTimes(1);
    expect(session.snapshot.saveState).toBe("saving");
    for (const e of [2.1, 2.2, 2.3]) {
      clock += 1000;
      session.edit(withExposure(session.snapshot.document, e));
    }
    first.resolve({ revision: 4 });
    await vi.advanceTimersByTimeAsync(2000);
    expect(update).toHaveBeenCalledTimes(2);
    expect(update.mock.calls[1]![0]).toMatchObject({ expectedRevision: 4, name: "Hero", document: { render: { exposure: 2.3 } } });
    expect(session.snapshot).toMatchObject({ revision: 5, dirty: false, saveState: "saved" });
  });

  it("a save that waited for a failed save sends the last successful revision", async () => {
    const first = deferred<{ revision: number }>();
    const update = vi.fn<SessionDeps["update"]>().mockReturnValueOnce(first.promise).mockResolvedValue({ revision: 4 });
    const session = open(update);
    session.edit(withExposure(session.snapshot.document, 2));
    const failing = session.save();
    const waiting = session.save();
    first.reject(new Error("Network down"));
    await expect(failing).rejects.toThrow("Network down");
    await expect(waiting).resolves.toBe(4);
    expect(update.mock.calls.map((c) => c[0].expectedRevision)).toEqual([3, 3]);
    expect(session.snapshot.saveState).toBe("saved");
  });

  it("a save waiting on one that covered its edits sends nothing", async () => {
    const update = vi.fn<SessionDeps["update"]>().mockResolvedValue({ revision: 4 });
    const session = open(update);
    session.edit(withExposure(session.snapshot.document, 2));
    const [a, b] = await Promise.all([session.save(), session.save()]);
    expect([a, b]).toEqual([4, 4]);
    expect(update).toHaveBeenCalledTimes(1);
  });

  it("a revision conflict stops autosave with the conflict text", async () => {
    const update = vi.fn<SessionDeps["update"]>().mockRejectedValue(new Error("[CONVEX] REVISION_CONFLICT: scene at 9"));
    const session = open(update);
    session.edit(withExposure(session.snapshot.document, 2));
    await vi.advanceTimersByTimeAsync(2000);
    expect(session.snapshot).toMatchObject({ saveState: "conflict", error: CONFLICT_MESSAGE });
    session.edit(withExposure(session.snapshot.document, 3));
    await vi.advanceTimersByTimeAsync(5000);
    expect(update).toHaveBeenCalledTimes(1);
    expect(session.snapshot.saveState).toBe("conflict");
  });

  it("an unsavable document is never sent", async () => {
    const update = vi.fn<SessionDeps["update"]>();
    const session = open(update);
    session.edit({ ...base(), background: { type: "gradient", angle: 0, stops: [{ offset: 0, color: "#000" }] } });
    await expect(session.save()).rejects.toThrow("This scene has a setting that cannot be saved.");
    expect(update).not.toHaveBeenCalled();
  });
});
