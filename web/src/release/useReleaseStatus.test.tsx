import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearReleaseStatusCache, useReleaseStatus } from "./useReleaseStatus";

type S = { v: string; poll?: number | null };

/** A loader whose answers the test hands out one by one. */
function deferredLoader() {
  const pending: { resolve: (s: S) => void; reject: (e: unknown) => void }[] = [];
  const load = vi.fn(() => new Promise<S>((resolve, reject) => pending.push({ resolve, reject })));
  return { load, pending };
}

const flush = () => act(async () => {});

function mount(initial: { key: string | null; load: () => Promise<S>; active?: boolean }) {
  return renderHook((p: { key: string | null; load: () => Promise<S>; active?: boolean }) => useReleaseStatus<S>({ key: p.key, load: p.load, active: p.active ?? true, pollMs: (s) => s.poll ?? null }), {
    initialProps: initial,
  });
}

let visibility: DocumentVisibilityState = "visible";

beforeEach(() => {
  vi.useFakeTimers();
  clearReleaseStatusCache();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("useReleaseStatus", () => {
  it("shows each key's cached status, drops answers that arrive after the key changed, and keeps the status on failure", async () => {
    const a = deferredLoader();
    const b = deferredLoader();
    const hook = mount({ key: "apple:p1:1", load: a.load });
    expect(a.load).toHaveBeenCalledTimes(1);
    a.pending[0]!.resolve({ v: "p1" });
    await flush();
    expect(hook.result.current.status).toEqual({ v: "p1" });

    hook.rerender({ key: "apple:p2:2", load: b.load });
    expect(hook.result.current.status).toBeNull();
    b.pending[0]!.resolve({ v: "p2" });
    await flush();

    // Back on the first project: its cached status shows at once; a late answer there is dropped once we move on.
    hook.rerender({ key: "apple:p1:1", load: a.load });
    expect(hook.result.current.status).toEqual({ v: "p1" });
    hook.rerender({ key: "apple:p2:2", load: b.load });
    a.pending[1]!.resolve({ v: "late p1" });
    await flush();
    expect(hook.result.current.status).toEqual({ v: "p2" });

    await act(() => {
      void hook.result.current.refresh();
      return Promise.resolve();
    });
    b.pending.at(-1)!.reject("App Store Connect 500: down");
    await flush();
    expect(hook.result.current).toMatchObject({ status: { v: "p2" }, error: "App Store Connect 500: down", loading: false });
  });

  it("polls by the status's delay, skips a poll while hidden and refreshes on focus only after 30 seconds", async () => {
    const { load, pending } = deferredLoader();
    mount({ key: "k", load });
    pending[0]!.resolve({ v: "1", poll: 30_000 });
    await flush();

    await act(() => vi.advanceTimersByTimeAsync(29_999));
    expect(load).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(load).toHaveBeenCalledTimes(2);
    pending[1]!.resolve({ v: "2", poll: 120_000 });
    await flush();

    visibility = "hidden";
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(load).toHaveBeenCalledTimes(2);
    visibility = "visible";
    // The last good load is 120 s old: a focus reloads, and the new status starts the timer again.
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(load).toHaveBeenCalledTimes(3);
    pending[2]!.resolve({ v: "3", poll: null });
    await flush();

    await act(() => vi.advanceTimersByTimeAsync(20_000));
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(load).toHaveBeenCalledTimes(3);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(load).toHaveBeenCalledTimes(4);
    pending[3]!.resolve({ v: "4", poll: null });
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(600_000));
    expect(load).toHaveBeenCalledTimes(4);
  });

  it("loads nothing while inactive or without a key, and counts setStatus as a good load", async () => {
    const { load, pending } = deferredLoader();
    const hook = mount({ key: "k", load, active: false });
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(load).not.toHaveBeenCalled();

    act(() => hook.result.current.setStatus({ v: "handed in", poll: 1_000 }));
    expect(hook.result.current.status).toEqual({ v: "handed in", poll: 1_000 });
    hook.rerender({ key: "k", load, active: true });
    expect(load).toHaveBeenCalledTimes(1);
    pending[0]!.resolve({ v: "x" });
    await flush();

    hook.rerender({ key: null, load, active: true });
    expect(hook.result.current).toMatchObject({ status: null, error: null, loading: false });
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(load).toHaveBeenCalledTimes(1);
  });
});
