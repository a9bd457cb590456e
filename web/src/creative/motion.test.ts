import BezierEasing from "bezier-easing";
import { interpolate, formatHex } from "culori";
import { describe, expect, it } from "vitest";
import { ease } from "./easing";
import {
  animationPose,
  keyframePose,
  layerPlacement,
  recordKeyframe,
  storedBoxFromShown,
  textUnits,
  unitStart,
} from "./motion";
import { mixOklab } from "./oklab";
import { mulberry32 } from "./random";
import type { Artboard, Element, LayerAnimation } from "../shared/design/schema";
import { artboard, imageLayer } from "../shared/design/testFixtures";

const withAnimation = (id: string, animation?: LayerAnimation, depth?: number): Element => ({
  ...imageLayer(id, "a"),
  transform: { x: 100, y: 100, width: 200, height: 100, rotation: 0, opacity: 1 },
  ...(animation ? { animation } : {}),
  ...(depth !== undefined ? { depth } : {}),
});

const board = (elements: Element[], motion?: Artboard["motion"]): Artboard => ({
  ...artboard("a", "A", elements),
  width: 1000,
  height: 2000,
  ...(motion ? { motion } : {}),
});

describe("easings", () => {
  it.each([
    [0.25, 0.1, 0.25, 1],
    [0.42, 0, 0.58, 1],
    [0.2, 0.9, 0.2, 1.3],
    [0.45, 0, 0.2, 1],
    [0.68, -0.6, 0.32, 1.6],
  ])("cubic Bézier %d, %d, %d, %d agrees with bezier-easing", (x1, y1, x2, y2) => {
    const reference = BezierEasing(x1, y1, x2, y2);
    for (let p = 0; p <= 1; p += 0.05) {
      expect(ease({ cubicBezier: [x1, y1, x2, y2] }, p)).toBeCloseTo(reference(p), 4);
    }
  });

  it("lands a bouncy spring exactly on 1 after overshooting", () => {
    const spring = { spring: { stiffness: 180, damping: 4 } };
    const samples = Array.from({ length: 99 }, (_, i) => ease(spring, (i + 1) / 100, 2));
    expect(Math.max(...samples)).toBeGreaterThan(1);
    expect(ease(spring, 1, 2)).toBe(1);
    expect(ease({ spring: { stiffness: 100, damping: 20 } }, 0.5, 1)).toBeCloseTo(1 - Math.exp(-5) * 6);
  });

  it("stops resolving a cycle of names after 8 steps", () => {
    const cycle = { a: "b", b: "a" };
    expect(ease("a", 0.5, 1, cycle)).toBeCloseTo(1 - 0.5 ** 3);
    expect(ease("slow", 0.5, 1, { slow: "linear" })).toBe(0.5);
  });

  it.each([
    [{ steps: 4 }, 0.3, 0.25],
    [{ steps: 4 }, 1, 1],
    [{ curve: [[0, 0], [0.5, 1], [1, 0]] as [number, number][] }, 0.25, 0.5],
    [{ curve: [[0, 0], [0.5, 1], [1, 0]] as [number, number][], smooth: true }, 0.5, 1],
    ["bounce", 1, 1],
    ["back", 0.5, 1 + 2.70158 * -0.125 + 1.70158 * 0.25],
    ["ease-in-out", 0.25, 4 * 0.25 ** 3],
  ])("%j at %d is %d", (easing, p, value) => {
    expect(ease(easing, p)).toBeCloseTo(value);
  });
});

describe("colour and random", () => {
  it.each([
    ["#ff0000", "#0000ff"],
    ["#101827", "#f5f5f7"],
    ["#34d399", "#a778ff"],
  ])("mixes %s and %s in OKLab like culori", (a, b) => {
    const reference = interpolate([a, b], "oklab");
    for (const amount of [0, 0.25, 0.5, 0.9, 1]) {
      const ours = mixOklab(a, b, amount);
      const theirs = formatHex(reference(amount))!;
      const channels = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
      channels(ours).forEach((c, i) => expect(Math.abs(c - channels(theirs)[i]!)).toBeLessThanOrEqual(1));
    }
  });

  it("repeats mulberry32 for a seed", () => {
    const a = mulberry32(42);
    const b = mulberry32(42);
    const values = Array.from({ length: 5 }, () => a());
    expect(values).toEqual(Array.from({ length: 5 }, () => b()));
    expect(values.every((v) => v >= 0 && v < 1)).toBe(true);
    expect(mulberry32(1)()).toBeCloseTo(0.6270739405881613, 12);
  });
});

describe("layer poses", () => {
  const pop: LayerAnimation = { enter: { preset: "pop", at: 0.5, duration: 0.5 } };

  it("pops in: hidden at 0.4, overshooting at 0.75, at rest from 1.0", () => {
    const before = animationPose(pop, 0.4);
    expect([before.scaleX, before.opacity]).toEqual([0.2, 0]);
    const mid = animationPose(pop, 0.75);
    expect(mid.scaleX).toBeGreaterThan(1);
    expect(mid.opacity).toBeLessThanOrEqual(1);
    const after = animationPose(pop, 1.0);
    expect([after.scaleX, after.opacity]).toEqual([1, 1]);
  });

  it("keeps each keyframe property on its own track", () => {
    const keys = [{ t: 0, dx: 0 }, { t: 1, opacity: 0 }, { t: 2, dx: 0.5 }];
    expect(keyframePose(keys, 1).dx).toBeCloseTo(0.25);
    expect(keyframePose(keys, 1).opacity).toBe(0);
    // A track of one key holds its value on both sides.
    expect(keyframePose(keys, 0.5).opacity).toBe(0);
    expect(keyframePose(keys, 0.5).dx).toBeCloseTo(0.5 * 4 * 0.25 ** 3);
    expect(keyframePose(keys, 2).dx).toBe(0.5);
  });

  it("follows a curved path with a heading and mixes colours", () => {
    const keys = [
      { t: 0, dx: 0, dy: 0, out: [0, -0.5] as [number, number], color: "#000000" },
      { t: 1, dx: 1, dy: 0, easing: "linear", color: "#ffffff" },
    ];
    const mid = keyframePose(keys, 0.5);
    // The curve (0,0) → control (0,-0.5) → (1,0) at its middle: point (0.5, -0.1875), tangent (1.5, 0.375).
    expect(mid.dx).toBeCloseTo(0.5);
    expect(mid.dy).toBeCloseTo(-0.1875);
    // The heading is taken over a step of 1 % of the segment: within 0.01 rad of the tangent's.
    expect(Math.abs(mid.heading! - Math.atan2(0.375, 1.5))).toBeLessThan(0.01);
    expect(mid.color).toBe(mixOklab("#000000", "#ffffff", 0.5));
    expect(mid.colorAmount).toBe(1);
    expect(keyframePose(keys, 2).heading).toBeUndefined();
  });

  it("combines enter, exit and loop", () => {
    const pose = animationPose(
      { enter: { preset: "fade", at: 0, duration: 1 }, exit: { preset: "rise", at: 3, duration: 1 }, loop: { preset: "spin", period: 4, amount: 0 } },
      5,
    );
    expect([pose.opacity, pose.dy, pose.rotation]).toEqual([0, 0.06, 450]);
  });
});

describe("placement", () => {
  const pan: Artboard["motion"] = { duration: 4, camera: [{ t: 0, x: 0, zoom: 1 }, { t: 2, x: 0.1, zoom: 2, easing: "linear" }] };

  it("moves layers with the camera by depth, zooming no more than depth 1", () => {
    const still = withAnimation("still", undefined, 0);
    const near = withAnimation("near", undefined, 1.4);
    const normal = withAnimation("normal");
    const b = board([still, near, normal], pan);
    const at = (e: Element) => layerPlacement(e, b, 2);
    expect(layerPlacement(still, b, 0).x).toBeCloseTo(at(still).x);
    expect(at(still).scaleX).toBe(1);
    const shift = (e: Element) => at(e).centre.x - layerPlacement(e, b, 0).centre.x;
    expect(Math.abs(shift(near))).toBeGreaterThan(Math.abs(shift(normal)));
    expect(at(near).scaleX).toBe(at(normal).scaleX);
  });

  it("ignores a leader that follows another layer", () => {
    const third = withAnimation("c", { keyframes: [{ t: 0, dx: 0.5 }] });
    const leader = withAnimation("b", { follow: "c", keyframes: [{ t: 0, dx: 0.2 }] });
    const follower = withAnimation("a", { follow: "b" });
    const b = board([third, leader, follower]);
    expect(layerPlacement(follower, b, 1).x).toBeCloseTo(100);
    const direct = withAnimation("d", { follow: "c" });
    expect(layerPlacement(direct, board([third, direct]), 1).x).toBeCloseTo(600);
  });

  it("records a move at 1.02 as a key at 31/30 after a rest key", () => {
    const layer = withAnimation("a");
    const b = board([layer]);
    const anim = recordKeyframe(layer, b, 1.02, { ...layer.transform, x: 200 });
    expect(anim.keyframes).toEqual([
      { t: 0, dx: 0, dy: 0, rotation: 0 },
      { t: 31 / 30, dx: 0.1, dy: 0, rotation: 0 },
    ]);
    const moved = { ...layer, animation: anim };
    expect(layerPlacement(moved, b, 31 / 30).x).toBeCloseTo(200);
  });

  it("maps a box moved in the animated view back to the stored box", () => {
    const layer = withAnimation("a", { keyframes: [{ t: 0, dx: 0.1, scale: 2 }] });
    const b = board([layer], pan);
    const p = layerPlacement(layer, b, 2);
    const shown = { x: p.x + 30, y: p.y, width: 200 * p.scaleX, height: 100 * p.scaleY, rotation: p.rotation, opacity: 1 };
    const stored = storedBoxFromShown(layer, b, 2, shown);
    const back = layerPlacement({ ...layer, transform: stored }, b, 2);
    expect(back.x).toBeCloseTo(p.x + 30);
    expect(stored.width).toBeCloseTo(200);
  });
});

describe("text units", () => {
  it("numbers characters and words, skipping white space", () => {
    expect(textUnits("ab c", "char")).toEqual({ units: [0, 1, -1, 2], count: 3 });
    expect(textUnits("ab  cd\nef", "word")).toEqual({ units: [0, 0, -1, -1, 1, 1, -1, 2, 2], count: 3 });
  });

  it("orders units the same way on every render", () => {
    const anim = { by: "char" as const, stagger: 0.1, order: "random" as const, at: 0.3 };
    const first = Array.from({ length: 6 }, (_, i) => unitStart(anim, i, 6));
    expect(Array.from({ length: 6 }, (_, i) => unitStart(anim, i, 6))).toEqual(first);
    expect(unitStart({ ...anim, order: "center" }, 0, 5)).toBeCloseTo(0.3 + 4 * 0.1);
    expect(unitStart({ ...anim, order: "reverse" }, 0, 5)).toBeCloseTo(0.3 + 4 * 0.1);
  });
});
