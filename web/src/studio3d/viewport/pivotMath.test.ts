import { describe, expect, it } from "vitest";
import { Euler, Matrix4, Quaternion, Vector3 } from "three";
import { moveAlong, pivotPose, pivotScale, stretchAlong, turnAbout, type Axis } from "./pivotMath";

/** An object at (1, 2, 3) with scale (1, 2, 3), turned 90° about z, and a handle on it in local or world space. */
function started(space: "local" | "world", axis: Axis = 0) {
  const turn = new Quaternion().setFromEuler(new Euler(0, 0, Math.PI / 2));
  const position = new Vector3(1, 2, 3);
  const scale = new Vector3(1, 2, 3);
  const objectWorld = new Matrix4().compose(position, turn, scale);
  // The handle keeps a fixed size on screen: its own uniform scale must not matter.
  const handleWorld = new Matrix4().compose(position, space === "local" ? turn : new Quaternion(), new Vector3(0.7, 0.7, 0.7));
  return { axis, objectWorld, handleWorld, scale };
}

describe("the pivot handle's scale part", () => {
  it.each<[string, "local" | "world", boolean, boolean, number, [number, number, number] | null]>([
    ["proportional scales all three axes", "world", true, false, 1.5, [1.5, 3, 4.5]],
    ["in local space only the object's own x", "local", false, false, 1.5, [1.5, 2, 3]],
    // Turned 90° about z, the object's own y lies along the world x axis of the handle.
    ["in world space the own axis closest to the handle's x", "world", false, false, 1.5, [1, 3, 3]],
    ["snapped to 0.1", "local", true, true, 1.26, [1.3, 2.5, 3.8]],
    ["never below 0.01", "local", false, false, 0.001, [0.01, 2, 3]],
    ["a factor of 0 is ignored", "local", true, false, 0, null],
  ])("%s", (_, space, proportional, snap, factor, expected) => {
    const start = started(space);
    const next = pivotScale(start, stretchAlong(start.handleWorld, 0, factor), proportional, snap);
    if (expected === null) expect(next).toBeNull();
    else next!.toArray().forEach((v, i) => expect(v).toBeCloseTo(expected[i]!, 6));
  });

  it("ignores a drag that gives no finite factor", () => {
    const start = started("local");
    const broken = new Matrix4().makeScale(Number.NaN, 1, 1);
    expect(pivotScale(start, broken, true, false)).toBeNull();
  });
});

describe("the pivot handle's move and rotation parts", () => {
  const objectWorld = new Matrix4().makeTranslation(1, 2, 0);
  const parentWorld = new Matrix4().makeTranslation(0, 1, 0);

  it("moves in the parent's space, snapping to 0.25 when asked", () => {
    const drag = moveAlong(new Vector3(1, 0, 0), 0.6);
    expect(pivotPose(objectWorld, drag, parentWorld, "move", false).position.toArray()).toEqual([1.6, 1, 0]);
    expect(pivotPose(objectWorld, drag, parentWorld, "move", true).position.toArray()).toEqual([1.5, 1, 0]);
  });

  it("turns about the handle's origin, snapping to 15°", () => {
    const drag = turnAbout(new Vector3(1, 2, 0), new Vector3(0, 0, 1), (20 * Math.PI) / 180);
    const free = pivotPose(objectWorld, drag, parentWorld, "rotate", false);
    const snapped = pivotPose(objectWorld, drag, parentWorld, "rotate", true);
    expect(free.position.toArray().map((v) => Math.round(v * 1e9) / 1e9)).toEqual([1, 1, 0]);
    expect((new Euler().setFromQuaternion(free.quaternion).z * 180) / Math.PI).toBeCloseTo(20, 6);
    expect((new Euler().setFromQuaternion(snapped.quaternion).z * 180) / Math.PI).toBeCloseTo(15, 6);
  });
});
