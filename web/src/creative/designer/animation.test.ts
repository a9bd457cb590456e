import { describe, expect, it } from "vitest";
import type { Element } from "../../shared/design/schema";
import { artboard, run, textLayer } from "../../shared/design/testFixtures";
import { addKeyframeAt, AnimationClock, poseMoves, withDepth, withLength } from "./animation";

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
    const withLayer = { ...board, elements: [layer()] };
    const move = [{ surfaceId: "a1", elementId: "t1", transform: moved }];
    const atStart = poseMoves(withLayer, move, 0, true);
    expect("moves" in atStart && atStart.moves[0]!.transform.x).toBeCloseTo(160);
    const later = poseMoves(withLayer, move, 1.5, true);
    if (!("keyframed" in later)) throw new Error("expected keyframes");
    const keyed = later.keyframed.elements[0]!;
    expect([keyed.transform.x, later.keyframed.revision]).toEqual([100, withLayer.revision + 1]);
    expect(keyed.animation!.keyframes!.map((k) => k.t)).toEqual([0, 1.5]);
    expect(keyed.animation!.keyframes![1]!.dx).toBeCloseTo(60 / board.width);
  });

  it("with Record on at 0 s keyframes only the keyed layers and drops the gesture's other moves", () => {
    const keyed = layer({ id: "k", animation: { keyframes: [{ t: 0, dx: 0 }, { t: 2, dx: 0.1 }] } } as never);
    const plain = layer({ id: "p" } as never);
    const withLayers = { ...board, elements: [keyed, plain] };
    const to = (x: number) => ({ x, y: 100, width: 200, height: 100, rotation: 0, opacity: 1 });
    const moves = [
      { surfaceId: "a1", elementId: "k", transform: to(150) },
      { surfaceId: "a1", elementId: "p", transform: to(170) },
      { surfaceId: "a2", elementId: "q", transform: to(190) },
    ];
    const posed = poseMoves(withLayers, moves, 0, true);
    if (!("keyframed" in posed)) throw new Error("expected keyframes");
    expect(posed.keyframed.elements.map((e) => [e.id, e.transform.x])).toEqual([["k", 100], ["p", 100]]);
    expect(posed.keyframed.elements[0]!.animation!.keyframes![0]!.dx).toBeCloseTo(50 / board.width);
    // With Record off every move goes on; those of other artboards unchanged.
    const rest = poseMoves(withLayers, moves, 0, false);
    expect("moves" in rest && rest.moves.map((m) => [m.elementId, Math.round(m.transform.x)])).toEqual([["k", 150], ["p", 170], ["q", 190]]);
  });
});
