import { afterEach, expect, it, vi } from "vitest";
import { afterTypingPause } from "./typingPause";

afterEach(() => {
  vi.useRealTimers();
  delete (navigator as { scheduling?: unknown }).scheduling;
});

it("waits while keystrokes are queued, runs once none is, and can be cancelled", () => {
  vi.useFakeTimers();
  let pending = true;
  (navigator as { scheduling?: unknown }).scheduling = { isInputPending: () => pending };
  const work = vi.fn();
  afterTypingPause(work, 150);
  vi.advanceTimersByTime(450);
  expect(work).not.toHaveBeenCalled();
  pending = false;
  vi.advanceTimersByTime(150);
  expect(work).toHaveBeenCalledTimes(1);

  const cancelled = vi.fn();
  afterTypingPause(cancelled, 150)();
  vi.advanceTimersByTime(300);
  expect(cancelled).not.toHaveBeenCalled();
});
