import { afterEach, expect, it, vi } from "vitest";

const invoke = vi.fn(async () => null);
vi.mock("./invoke", () => ({ invokeCommand: invoke }));
const { COLLECT_DELAY_MS, collectGarbageSoon } = await import("./pageMemory");

afterEach(() => {
  vi.useRealTimers();
  invoke.mockClear();
});

it("asks for one collection, a moment after the last of several requests", () => {
  vi.useFakeTimers();
  collectGarbageSoon();
  vi.advanceTimersByTime(COLLECT_DELAY_MS - 1);
  collectGarbageSoon();
  vi.advanceTimersByTime(COLLECT_DELAY_MS - 1);
  expect(invoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(invoke.mock.calls).toEqual([["plugin:webview|collect_garbage"]]);
});

it("lets a refused collection pass without an unhandled rejection", async () => {
  vi.useFakeTimers();
  invoke.mockRejectedValueOnce(new Error("Command plugin:webview|collect_garbage is not available on this system"));
  collectGarbageSoon();
  await vi.advanceTimersByTimeAsync(COLLECT_DELAY_MS);
  expect(invoke).toHaveBeenCalledTimes(1);
});
