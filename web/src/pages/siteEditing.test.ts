import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  recordEdit,
  redo,
  startHistory,
  undo,
  type EditHistory,
} from "./editHistory";
import { SiteSaver, type SiteSaveRequest, type SiteState } from "./siteSaving";
import { newSite } from "../shared/website/websiteModel";

describe("edit history", () => {
  it("groups typing with short pauses into one step and starts a new one after a click", () => {
    const field = {};
    let history: EditHistory<string> = startHistory("");
    for (let t = 0; t <= 2000; t += 500)
      history = recordEdit(history, `a${t}`, field, t);
    expect(history.past).toEqual([""]);
    const click = {};
    history = recordEdit(history, "b", click, 2100);
    history = recordEdit(history, "bc", click, 2200);
    expect(history.past).toEqual(["", "a2000"]);
    history = recordEdit(history, "bcd", click, 3000);
    expect(history.past).toEqual(["", "a2000", "bc"]);
  });

  it("ignores edits that change nothing", () => {
    const history = startHistory({ a: 1 });
    expect(recordEdit(history, { a: 1 }, {}, 0)).toBe(history);
  });

  it("undoes and redoes, forgetting the group so the next edit is its own step", () => {
    const field = {};
    let history = recordEdit(startHistory(1), 2, field, 0);
    history = recordEdit(history, 3, field, 100);
    history = undo(history);
    expect(history.current).toBe(1);
    history = redo(history);
    expect(history.current).toBe(3);
    history = recordEdit(history, 4, field, 200);
    expect(history.past).toEqual([1, 3]);
    expect(history.future).toEqual([]);
    expect(undo(startHistory(0)).current).toBe(0);
  });

  it("keeps at most 100 steps, dropping the oldest", () => {
    let history = startHistory(0);
    for (let i = 1; i <= 150; i++) history = recordEdit(history, i, {}, i);
    expect(history.past).toHaveLength(100);
    expect(history.past[0]).toBe(50);
  });
});

describe("saving the website", () => {
  let state: SiteState;
  let sent: SiteSaveRequest[];
  let answer: (request: SiteSaveRequest) => Promise<number>;
  let conflicts: number;
  let saver: SiteSaver;

  beforeEach(() => {
    vi.useFakeTimers();
    state = {
      settings: newSite(),
      drafts: { en: { texts: { a: { heading: "Hi" } } } },
    };
    sent = [];
    conflicts = 0;
    answer = (request) => Promise.resolve(request.expectedRevision + 1);
    saver = new SiteSaver({
      state: () => state,
      send: (request) => {
        sent.push(request);
        return answer(request);
      },
      onConflict: () => conflicts++,
    });
    saver.setRevision(4);
  });
  afterEach(() => {
    saver.dispose();
    vi.useRealTimers();
  });

  it("saves 700 ms after the last edit with the known revision, whole drafts and the saved form", async () => {
    state.settings = {
      ...state.settings,
      links: { appStoreUrl: " https://apps.apple.com/x " },
    };
    saver.markSettings();
    await vi.advanceTimersByTimeAsync(500);
    saver.markLocales(["en", "de"]);
    await vi.advanceTimersByTimeAsync(699);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.expectedRevision).toBe(4);
    expect(sent[0]!.settings!.links).toEqual({
      appStoreUrl: "https://apps.apple.com/x",
    });
    expect(sent[0]!.locales).toEqual([
      { locale: "en", texts: { a: { heading: "Hi" } } },
      {
        locale: "de",
        texts: {},
        images: {},
        meta: { title: "", description: "" },
      },
    ]);
    expect(saver.revision).toBe(5);
    expect(saver.hasUnsavedWork()).toBe(false);
  });

  it("keeps saving texts while an invalid Team ID holds the settings back", async () => {
    state.settings = { ...state.settings, appLinks: { appleTeamId: "abc" } };
    saver.markSettings();
    saver.markLocales(["en"]);
    await vi.advanceTimersByTimeAsync(700);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.settings).toBeUndefined();
    expect(sent[0]!.locales).toHaveLength(1);
    expect(saver.settingsChanged).toBe(true);
    expect(saver.hasUnsavedWork()).toBe(false);
  });

  it("keeps every edit unsaved after a revision conflict and stops saving", async () => {
    answer = () =>
      Promise.reject(new Error("Uncaught Error: REVISION_CONFLICT at 7"));
    saver.markSettings();
    saver.markLocales(["en"]);
    await vi.advanceTimersByTimeAsync(700);
    expect(conflicts).toBe(1);
    expect(saver.settingsChanged).toBe(true);
    expect([...saver.unsavedLocales]).toEqual(["en"]);
    saver.markLocales(["de"]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent).toHaveLength(1);
    expect([...saver.unsavedLocales]).toEqual(["en", "de"]);
    expect(saver.hasUnsavedWork()).toBe(true);
  });

  it("saves edits made during a save right after it", async () => {
    let release: (revision: number) => void = () => {};
    answer = (request) =>
      request.expectedRevision === 4
        ? new Promise((resolve) => (release = resolve))
        : Promise.resolve(9);
    saver.markLocales(["en"]);
    await vi.advanceTimersByTimeAsync(700);
    saver.markLocales(["de"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(sent).toHaveLength(1);
    expect(saver.hasUnsavedWork()).toBe(true);
    release(5);
    await vi.advanceTimersByTimeAsync(700);
    expect(
      sent.map((r) => [r.expectedRevision, r.locales!.map((d) => d.locale)]),
    ).toEqual([
      [4, ["en"]],
      [5, ["de"]],
    ]);
  });

  it("marks the drafts unsaved again after any other failure", async () => {
    const errors: unknown[] = [];
    saver = new SiteSaver({
      state: () => state,
      send: () => Promise.reject(new Error("offline")),
      onError: (error) => errors.push(error),
    });
    saver.markLocales(["en"]);
    await vi.advanceTimersByTimeAsync(700);
    expect(errors).toHaveLength(1);
    expect([...saver.unsavedLocales]).toEqual(["en"]);
    expect(saver.blocked).toBe(false);
  });
});
