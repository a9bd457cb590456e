import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterFirstPaint } from "./afterFirstPaint";

type Listener = (entries: { getEntriesByName(name: string): unknown[] }) => void;

/** Paint timing the test reports by hand: `paint(name)` delivers one entry to the observers. */
function fakePaintTiming() {
  const listeners = new Set<Listener>();
  class FakeObserver {
    static supportedEntryTypes = ["paint"];
    constructor(private listener: Listener) {}
    observe() {
      listeners.add(this.listener);
    }
    disconnect() {
      listeners.delete(this.listener);
    }
  }
  vi.stubGlobal("PerformanceObserver", FakeObserver);
  return (name: string) => {
    for (const listener of [...listeners]) listener({ getEntriesByName: (n) => (n === name ? [{ name }] : []) });
  };
}

describe("afterFirstPaint", () => {
  let frames: FrameRequestCallback[];
  const nextFrame = () => frames.splice(0).forEach((callback) => callback(0));

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const settled = (promise: Promise<void>) => {
    let done = false;
    void promise.then(() => (done = true));
    return async () => {
      await vi.advanceTimersByTimeAsync(0);
      return done;
    };
  };

  it("waits for the first contentful paint and the frame after it", async () => {
    const paint = fakePaintTiming();
    const isSettled = settled(afterFirstPaint());
    nextFrame();
    nextFrame();
    paint("first-paint");
    expect(await isSettled()).toBe(false);
    paint("first-contentful-paint");
    expect(await isSettled()).toBe(false);
    nextFrame();
    expect(await isSettled()).toBe(true);
  });

  it("without paint timing, waits for the frame after the next one", async () => {
    vi.stubGlobal("PerformanceObserver", undefined);
    const isSettled = settled(afterFirstPaint());
    nextFrame();
    expect(await isSettled()).toBe(false);
    nextFrame();
    expect(await isSettled()).toBe(true);
  });

  it("settles after a second when no frame comes", async () => {
    fakePaintTiming();
    const isSettled = settled(afterFirstPaint());
    await vi.advanceTimersByTimeAsync(999);
    expect(await isSettled()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await isSettled()).toBe(true);
  });
});
