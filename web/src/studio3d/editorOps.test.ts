import { describe, expect, it } from "vitest";
import { addLight, addObject, changeDevice, contextLossOutcome, duplicateInScene, editVector, fittedText, pivotScale, proportionalScale } from "./editorOps";
import { MAX_LIGHTS, MAX_OBJECTS, newModel, templateScene } from "./sceneDocument";

const studio = () => templateScene("studio-iphone");

it("flat text on a 1290 × 2796 output seen at fov 30 from 13 away is 0.33 at (0, 2.72, 0)", () => {
  const text = fittedText(studio(), "text-flat");
  expect(text.type === "text-flat" && text.size).toBe(0.33);
  expect(text.transform.position.map((v) => Number(v.toFixed(2)))).toEqual([0, 2.72, 0]);
});

it("at 50 objects and 16 lights nothing more is added, duplicated or lit", () => {
  const full = { ...studio(), objects: Array.from({ length: MAX_OBJECTS }, () => newModel()) };
  expect(addObject(full, newModel())).toBe(full);
  expect(duplicateInScene(full, full.objects[0]!.id)).toBe(full);
  let lit = studio();
  for (let i = 0; i < 20; i += 1) lit = addLight(lit, "point");
  expect(lit.lights).toHaveLength(MAX_LIGHTS);
  expect(lit.lights.at(-1)!.name).toBe("Point light");
});

describe("changing the device", () => {
  it("the only iPhone becoming a MacBook brings the MacBook's camera and floor", () => {
    const scene = studio();
    const changed = changeDevice(scene, scene.objects[0]!.id, "macbook-pro-14");
    expect(changed.objects[0]).toMatchObject({ catalogId: "macbook-pro-14", name: 'MacBook Pro 14"' });
    expect(changed.camera).toMatchObject({ position: [0, 2.6, 11], target: [0, -0.3, 0] });
    expect(changed.stage.positionY).toBe(-1.7);
  });

  it("with two objects camera and floor stay; a custom name stays", () => {
    const scene = addObject(studio(), { ...newModel(), name: "Hero phone" });
    const id = scene.objects[1]!.id;
    const changed = changeDevice(scene, id, "macbook-pro-14");
    expect(changed.objects[1]!.name).toBe("Hero phone");
    expect(changed.camera).toEqual(scene.camera);
    expect(changed.stage.positionY).toBe(-2.8);
  });
});

describe("scaling", () => {
  it("the pivot handle's X scale changes all axes with proportional scale, one axis without", () => {
    expect(pivotScale([1, 2, 3], 1.5, true, 0, false)).toEqual([1.5, 3, 4.5]);
    expect(pivotScale([1, 2, 3], 1.5, false, 0, false)).toEqual([1.5, 2, 3]);
    expect(pivotScale([1, 2, 3], 0.001, false, 2, true)).toEqual([1, 2, 0.01]);
    expect(pivotScale([1, 2, 3], Number.NaN, true, 0, false)).toBeNull();
  });

  it("the standard handle's proportional scale follows the axis farthest from 1", () => {
    expect(proportionalScale([1, 2, 0], [1.1, 2.1, 5])).toEqual([1.1, 2.2, 0]);
    expect(proportionalScale([1, 2, 1], [1.1, 1, 1])).toEqual([0.5, 1, 0.5]);
  });

  it("linked vector fields scale by new / old, or take the value from 0", () => {
    expect(editVector([1, 2, 4], 1, 4, true)).toEqual([2, 4, 8]);
    expect(editVector([0, 2, 4], 0, 3, true)).toEqual([3, 3, 3]);
    expect(editVector([1, 2, 4], 2, 5, false)).toEqual([1, 2, 5]);
  });
});

it("a third graphics-context loss within 30 s gives up; older losses are forgotten", () => {
  let times: number[] = [];
  const lose = (at: number) => {
    const outcome = contextLossOutcome(times, at);
    times = outcome.times;
    return outcome.giveUp;
  };
  expect([lose(0), lose(10_000)]).toEqual([false, false]);
  expect(lose(20_000)).toBe(true);
  times = [];
  expect([lose(0), lose(10_000), lose(45_000)]).toEqual([false, false, false]);
});
