import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { draftKey } from "./editorDocument";
import { film, item, scene } from "./testFixtures";
import { createVideoSession, type VideoSessionOptions } from "./videoSession";

const KEY = draftKey("p1", "play");

/** A backend whose save fails while `failing` holds a message. */
function backend() {
  const calls: Record<string, unknown>[] = [];
  const control = { failing: null as string | null, revision: 0 };
  const client = createFakeBackend({
    mutations: {
      "creatives:save": (args) => {
        calls.push(args);
        if (control.failing) throw new Error(control.failing);
        return { id: "v1", revision: ++control.revision };
      },
    },
    queries: {
      "creatives:get": () => ({ _id: "v1", name: "From server", revision: control.revision, document: film([scene("srv")]) }),
    },
  });
  return { client, calls, control };
}

function session(b = backend(), extra: Partial<VideoSessionOptions> = {}) {
  const s = createVideoSession({ backend: b.client, projectId: "p1", primaryLanguage: "en-US", store: "play", now: () => Date.now(), ...extra });
  s.setMedia([item("m-a"), item("m-b")]);
  return s;
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("video session", () => {
  it("autosaves a new video after 5 s and removes the draft once saved", async () => {
    const b = backend();
    const s = session(b);
    s.commit(film([scene("a")]), "a");
    expect(s.state.getState()).toMatchObject({ dirty: true, playhead: 0.35 });
    expect(localStorage.getItem(KEY)).not.toBeNull();
    await vi.advanceTimersByTimeAsync(4_900);
    expect(b.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(b.calls).toHaveLength(1);
    expect(s.state.getState()).toMatchObject({ dirty: false, name: "Video 1", selected: { id: "v1", revision: 1 } });
    expect(localStorage.getItem(KEY)).toBeNull();
    s.dispose();
  });

  it("keeps autosaving when attached again after a dispose, as a remounted editor does", async () => {
    const b = backend();
    const s = session(b);
    s.dispose();
    s.attach();
    s.commit(film([scene("a")]), "a");
    await vi.advanceTimersByTimeAsync(5_100);
    expect(b.calls).toHaveLength(1);
    s.dispose();
  });

  it("backs off 5, 10, 20 s after failures, and clears the error after a later success", async () => {
    const b = backend();
    b.control.failing = "Network unreachable";
    const s = session(b);
    s.commit(film([scene("a")]));
    await vi.advanceTimersByTimeAsync(5_000);
    for (const wait of [5_000, 10_000, 20_000]) {
      const before = b.calls.length;
      await vi.advanceTimersByTimeAsync(wait - 100);
      expect(b.calls).toHaveLength(before);
      if (wait === 20_000) b.control.failing = null;
      await vi.advanceTimersByTimeAsync(100);
      expect(b.calls).toHaveLength(before + 1);
    }
    expect(s.state.getState()).toMatchObject({ error: null, failures: 0, dirty: false });
    s.dispose();
  });

  it("a conflict stops autosave; Save a copy makes a new video and Load latest drops local changes", async () => {
    const b = backend();
    const s = session(b);
    s.commit(film([scene("a")]));
    await s.save();
    b.control.failing = "Video changed on another device";
    s.commit(film([scene("a"), scene("b")]));
    await s.save();
    expect(s.unsavedReason()).toBe("conflict");
    const calls = b.calls.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(b.calls).toHaveLength(calls);

    b.control.failing = null;
    await s.save(true);
    expect(b.calls.at(-1)).toMatchObject({ revision: 0 });
    expect(b.calls.at(-1)).not.toHaveProperty("id");

    await s.loadLatest();
    expect(s.state.getState()).toMatchObject({ name: "From server", dirty: false, error: null });
    expect(s.state.getState().history.undo).toEqual([]);
    s.dispose();
  });

  it("takes a newer remote copy only while clean", async () => {
    const s = session();
    s.commit(film([scene("a")]));
    await s.save();
    const live = { _id: "v1", name: "Elsewhere", revision: 5, document: film([scene("b")]) };
    s.commit(film([scene("a"), scene("b")]));
    s.takeRemote(live);
    expect(s.state.getState().name).toBe("Video 1");
    await s.save();
    s.takeRemote(live);
    expect(s.state.getState()).toMatchObject({ name: "Elsewhere", selected: { revision: 5 } });
    s.dispose();
  });

  it("starts from a matching draft, dirty, and copies an unreadable one aside", () => {
    localStorage.setItem(KEY, JSON.stringify({ film: film([scene("a")]), name: "Draft", selected: null }));
    const s = session();
    expect(s.state.getState()).toMatchObject({ name: "Draft", dirty: true });
    s.dispose();
    localStorage.setItem(KEY, "{");
    const t = session();
    expect(t.state.getState()).toMatchObject({ name: "New video", dirty: false });
    expect(localStorage.getItem(`${KEY}:unreadable`)).toBe("{");
    t.dispose();
  });

  it("keeps the document dirty when it changed while the save ran", async () => {
    const s = session();
    s.commit(film([scene("a")]));
    const saving = s.save();
    s.commit(film([scene("a"), scene("b")]));
    await saving;
    expect(s.state.getState()).toMatchObject({ dirty: true, selected: { id: "v1" } });
    expect(localStorage.getItem(KEY)).not.toBeNull();
    s.dispose();
  });

  it("refuses to open a stored video its checks reject, keeping the document", async () => {
    const b = backend();
    b.client.handle({ queries: { "creatives:get": () => ({ _id: "v9", name: "Broken", revision: 1, document: { scenes: [] } }) } });
    const s = session(b);
    s.commit(film([scene("a")]));
    await expect(s.open("v9")).rejects.toThrow();
    expect(s.state.getState()).toMatchObject({ name: "New video", dirty: true });
    s.dispose();
  });

  it("a busy action's failure becomes the error and busy ends", async () => {
    const s = session();
    await s.runBusy(() => Promise.reject(new Error("Video not found")));
    expect(s.state.getState()).toMatchObject({ busy: false, error: "Video not found" });
    s.dispose();
  });
});
