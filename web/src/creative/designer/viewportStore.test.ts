import { describe, expect, it } from "vitest";
import { movesByCss, relativeTransform, ViewportStore, wheelZoomFactor, zoomAbout, type FrameScheduler } from "./viewportStore";

/** Frames and timers run only when the test says so. */
function manualScheduler() {
  let next = 1;
  const frames = new Map<number, () => void>();
  const timers = new Map<number, { f: () => void; ms: number }>();
  const scheduler: FrameScheduler = {
    requestFrame: (f) => (frames.set(next, f), next++),
    cancelFrame: (id) => void frames.delete(id),
    setTimer: (f, ms) => (timers.set(next, { f, ms }), next++),
    clearTimer: (id) => void timers.delete(id),
  };
  const run = <T,>(map: Map<number, T>, call: (t: T) => void) => {
    const due = [...map.entries()];
    map.clear();
    for (const [, t] of due) call(t);
  };
  return { scheduler, frame: () => run(frames, (f) => f()), timers, elapse: () => run(timers, (t) => t.f()) };
}

describe("viewport store", () => {
  it("notifies once per frame while moving and settles 140 ms after the last move", () => {
    const clock = manualScheduler();
    const settled: number[] = [];
    const store = new ViewportStore({ x: 0, y: 0, zoom: 1 }, (v) => settled.push(v.x), clock.scheduler);
    const seen: [number, boolean][] = [];
    store.subscribe((v, moving) => seen.push([v.x, moving]));
    store.move((v) => ({ ...v, x: v.x + 10 }));
    store.move((v) => ({ ...v, x: v.x + 5 }));
    expect(seen).toEqual([]);
    clock.frame();
    expect(seen).toEqual([[15, true]]);
    expect([...clock.timers.values()].map((t) => t.ms)).toEqual([140]);
    clock.elapse();
    expect(seen.at(-1)).toEqual([15, false]);
    expect(settled).toEqual([15]);
    expect(store.moving).toBe(false);
  });

  it("jumps to a value and settles at once, dropping a pending frame", () => {
    const clock = manualScheduler();
    const settled: number[] = [];
    const store = new ViewportStore({ x: 0, y: 0, zoom: 1 }, (v) => settled.push(v.zoom), clock.scheduler);
    const seen: boolean[] = [];
    store.subscribe((_, moving) => seen.push(moving));
    store.move((v) => ({ ...v, zoom: 2 }));
    store.jump({ x: 1, y: 1, zoom: 0.5 });
    clock.frame();
    expect(seen).toEqual([false]);
    expect(settled).toEqual([0.5]);
  });
});

describe("zoom and the CSS path", () => {
  it("zooms about a point, within 0.2 .. 2.5", () => {
    const zoomed = zoomAbout({ x: 100, y: 50, zoom: 1 }, 2, 300, 250);
    expect(zoomed).toEqual({ x: -100, y: -150, zoom: 2 });
    expect(zoomAbout({ x: 0, y: 0, zoom: 2 }, 10, 0, 0).zoom).toBe(2.5);
    expect(zoomAbout({ x: 0, y: 0, zoom: 0.3 }, 0.1, 0, 0).zoom).toBe(0.2);
  });

  it("zooms four times as fast per wheel unit with a pinch as with Meta", () => {
    expect(Math.log(wheelZoomFactor(-10, true, false)) / Math.log(wheelZoomFactor(-10, false, true))).toBeCloseTo(4);
    expect(wheelZoomFactor(-10, true, true)).toBe(wheelZoomFactor(-10, false, true));
  });

  it.each([
    ["a fast canvas renders", true, { duration: 8, endedAt: 0 }, 5, false],
    ["a slow canvas just rendered moves by CSS", true, { duration: 20, endedAt: 0 }, 59, true],
    ["a slow canvas idle for three renders renders again", true, { duration: 20, endedAt: 0 }, 60, false],
    ["a settled view always renders", false, { duration: 20, endedAt: 0 }, 1, false],
    ["nothing rendered yet", true, null, 1, false],
  ] as const)("%s", (_, moving, last, now, expected) => {
    expect(movesByCss(moving, last, now)).toBe(expected);
  });

  it("maps a rendered view onto the next one", () => {
    expect(relativeTransform({ x: 10, y: 20, zoom: 1 }, { x: 30, y: 20, zoom: 2 })).toBe("translate(10px, -20px) scale(2)");
  });
});
