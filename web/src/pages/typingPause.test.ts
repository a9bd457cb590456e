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

it("counts the pause from the last keystroke on the page, not from when it was set", () => {
  vi.useFakeTimers();
  const area = document.body.appendChild(document.createElement("textarea"));
  const work = vi.fn();
  afterTypingPause(work, 250);
  for (let key = 0; key < 4; key += 1) {
    vi.advanceTimersByTime(100);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  }
  vi.advanceTimersByTime(249);
  expect(work).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(work).toHaveBeenCalledTimes(1);
  area.remove();
});
