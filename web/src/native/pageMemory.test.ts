import { afterEach, expect, it, vi } from "vitest";

const invoke = vi.fn(async () => null);
vi.mock("./invoke", () => ({ invokeCommand: invoke }));
const { REST_MS, holdMemoryRelease, releaseMemoryWhenRested } = await import("./pageMemory");

afterEach(() => {
  vi.useRealTimers();
  invoke.mockClear();
});

it("asks for one release, once the user has rested after the last of several requests", () => {
  vi.useFakeTimers();
  releaseMemoryWhenRested();
  vi.advanceTimersByTime(REST_MS - 1);
  releaseMemoryWhenRested();
  vi.advanceTimersByTime(REST_MS - 1);
  expect(invoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(invoke.mock.calls).toEqual([["plugin:webview|release_memory"]]);
});

it("waits while the user types, points or scrolls, and listens no more once it has asked", () => {
  vi.useFakeTimers();
  releaseMemoryWhenRested();
  for (const event of [new KeyboardEvent("keydown"), new Event("pointermove"), new WheelEvent("wheel")]) {
    vi.advanceTimersByTime(REST_MS - 100);
    document.body.dispatchEvent(new Event(event.type, { bubbles: true }));
  }
  vi.advanceTimersByTime(REST_MS - 1);
  expect(invoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(invoke).toHaveBeenCalledTimes(1);

  document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));
  vi.advanceTimersByTime(REST_MS * 2);
  expect(invoke).toHaveBeenCalledTimes(1);
});

it("waits while playback or a render holds it, then for a rest after the hold", () => {
  vi.useFakeTimers();
  const playback = holdMemoryRelease();
  releaseMemoryWhenRested();
  vi.advanceTimersByTime(REST_MS * 5);
  expect(invoke).not.toHaveBeenCalled();
  playback();
  playback();
  vi.advanceTimersByTime(REST_MS - 1);
  expect(invoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(invoke).toHaveBeenCalledTimes(1);
});

it("lets a refused release pass without an unhandled rejection", async () => {
  vi.useFakeTimers();
  invoke.mockRejectedValueOnce(new Error("Command plugin:webview|release_memory is not available on this system"));
  releaseMemoryWhenRested();
  await vi.advanceTimersByTimeAsync(REST_MS);
  expect(invoke).toHaveBeenCalledTimes(1);
});
