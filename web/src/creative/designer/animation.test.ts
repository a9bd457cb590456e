import { describe, expect, it } from "vitest";
import type { Element } from "../schema";
import { artboard, run, textLayer } from "../testFixtures";
import { addKeyframeAt, AnimationClock, applyAnimatedMove, withDepth, withLength } from "./animation";

const layer = (extra: Partial<Element> = {}) => textLayer([run("Hi")], { transform: { x: 100, y: 100, width: 200, height: 100, rotation: 0, opacity: 1 }, ...extra } as never);
const board = { ...artboard("a1"), motion: { duration: 8, camera: [{ t: 0, zoom: 1 }] } };

describe("animation editing", () => {
  it("wraps playback at the end and keeps playing", () => {
    const clock = new AnimationClock();
    clock.play("a1", 8);
    clock.tick(7.99);
    expect(clock.state).toMatchObject({ time: 7.99, playing: true });
    clock.tick(0.02);
    expect(clock.state).toMatchObject({ time: 0, playing: true });
    clock.seek("a1", 8, 12);
    expect(clock.state).toMatchObject({ time: 8, playing: false });
    clock.play("a1", 8);
    expect(clock.state!.time).toBe(0);
  });

  it("replaces a keyframe within 0.02 s and adds the rest key at 0 first", () => {
    expect(addKeyframeAt([], 1.5).map((k) => k.t)).toEqual([0, 1.5]);
    const next = addKeyframeAt([{ t: 0 }, { t: 1.5, dx: 0.3 }], 1.51);
    expect(next).toHaveLength(2);
    expect(next[1]!.dx).toBeUndefined();
    expect(next[1]!.t).toBeCloseTo(1.5, 5);
  });

  it("keeps the length at 1 s or more and the camera keys", () => {
    expect(withLength(board, 0.5).motion).toEqual({ duration: 1, camera: [{ t: 0, zoom: 1 }] });
    expect(withLength(board, 45).motion!.duration).toBe(30);
  });

  it("drops a depth within 0.001 of 1", () => {
    expect(withDepth(layer(), 1.0004)).not.toHaveProperty("depth");
    expect(withDepth(layer(), 0.5).depth).toBe(0.5);
  });

  it("records a move at 0 s without keyframes as a rest move, and at 1.5 s as keyframes at 0 and 1.5 s", () => {
    const moved = { x: 160, y: 100, width: 200, height: 100, rotation: 0, opacity: 1 };
    const atStart = applyAnimatedMove(layer(), board, 0, moved, true);
    expect(atStart.transform.x).toBeCloseTo(160);
    expect(atStart.animation).toBeUndefined();
    const later = applyAnimatedMove(layer(), board, 1.5, moved, true);
    expect(later.transform.x).toBe(100);
    expect(later.animation!.keyframes!.map((k) => k.t)).toEqual([0, 1.5]);
    expect(later.animation!.keyframes![1]!.dx).toBeCloseTo(60 / board.width);
  });
});
