import { describe, expect, it } from "vitest";
import { findFrame } from "../frames";
import type { Element } from "../../shared/design/schema";
import { targetOrFallback } from "../../shared/design/targets";
import { artboard, design, imageLayer } from "../../shared/design/testFixtures";
import { align, distribute, moveToIndex, restack, toggleFlag } from "./arrange";
import { insertElement, newDeviceFrame, newImageFromAsset, newMotionLayer, newShape, newVideo, recipeName, shelfPlacement, withMotion, type Placement, type ShapeKind } from "./elementTools";
import { slotLayout } from "./layout";

const board = artboard("a1"); // 1290 × 2796
const onBoard: Placement = { surfaceId: "a1", artboard: board };
const id = () => "new";

const boxed = (elementId: string, x: number, y: number, width: number, height: number, extra: Partial<Element> = {}): Element =>
  ({ ...imageLayer(elementId, "asset"), transform: { x, y, width, height, rotation: 0, opacity: 1 }, ...extra }) as Element;

describe("new shapes", () => {
  it.each<[ShapeKind, { x: number; y: number; width: number; height: number }]>([
    ["rectangle", { x: 181, width: 929, height: 299, y: 665 }],
    ["blob", { x: -64, width: 1419, height: 1419, y: 689 }],
    ["burst", { x: 387, width: 516, height: 516, y: 665 }],
    ["line", { x: 181, width: 929, height: 56, y: 665 }],
    ["grid", { x: 0, y: 0, width: 1290, height: 2796 }],
  ])("sizes and places a %s", (kind, expected) => {
    const shape = newShape(kind, onBoard, id);
    expect(shape.transform).toMatchObject(expected);
  });

  it("styles each kind and puts shelf shapes at the shelf placement", () => {
    expect(newShape("grid", onBoard, id)).toMatchObject({ name: "Grid", fill: { color: "#ffffff" }, transform: { opacity: 0.25 }, strokeWidth: 4, gap: 48 });
    expect(newShape("burst", onBoard, id)).toMatchObject({ name: "Burst", points: 12, cornerRadius: 40, fill: { kind: "solid", color: "#3478f6" } });
    expect(newShape("blob", onBoard, id).points).toBe(6);
    expect(newShape("rectangle", onBoard, id)).not.toHaveProperty("strokeWidth");
    expect(newShape("arrow", { ...onBoard, surfaceId: "shelf", shelfAt: { x: 5, y: 6 } }, id).transform).toMatchObject({ x: 5, y: 6 });
  });

  it("places a shelf element right of the shelf's content and below the slots", () => {
    const doc = design([board]);
    const slots = slotLayout(doc.artboards, 0.235);
    const lowest = slots[0]!.y + 2796;
    expect(shelfPlacement(doc, slots)).toEqual({ x: slots[0]!.x + 200, y: lowest + 200 });
    const withShelf = { ...doc, shelf: { elements: [boxed("s", 4000, 0, 500, 10)], revision: 0 } };
    expect(shelfPlacement(withShelf, slots).x).toBe(4700);
  });

  it("puts a grid under the content but above a full-artboard background picture", () => {
    const doc = design([artboard("a1", "One", [boxed("bg", 0, 0, 1290, 2796), boxed("headline", 100, 100, 800, 200)])]);
    const grid = newShape("grid", onBoard, id);
    expect(insertElement(doc, "a1", grid).artboards[0]!.elements.map((e) => e.id)).toEqual(["bg", "new", "headline"]);
    const rect = newShape("rectangle", onBoard, id);
    expect(insertElement(doc, "a1", rect).artboards[0]!.elements.map((e) => e.id)).toEqual(["bg", "headline", "new"]);
    expect(insertElement(doc, "a1", rect).artboards[0]!.revision).toBe(1);
    expect(insertElement(doc, "shelf", grid).shelf.elements.map((e) => e.id)).toEqual(["new"]);
  });
});

describe("new devices and pictures", () => {
  it("sizes the target's default frame and refuses a target without one", () => {
    const target = targetOrFallback("iphone-69-portrait");
    const frame = findFrame(target.defaultFrameAssetId)!;
    const device = newDeviceFrame(target, onBoard, "shot", id)!;
    const a = frame.intrinsicSize.height / frame.intrinsicSize.width;
    const width = Math.min(Math.round(1290 * 0.775), Math.round((2796 * 0.9) / a));
    expect(device.transform).toMatchObject({ width, height: Math.round(width * a), x: Math.round((1290 - width) / 2) });
    expect(device).toMatchObject({ name: frame.name, frameAssetId: frame.id, screenshotAssetId: "shot", screenMask: frame.screen });
    expect(newDeviceFrame(targetOrFallback("iphone-duo-outer-portrait"), onBoard)).toBeNull();
  });

  it.each([
    ["a large picture shrinks into 70 % × 60 %", { width: 2000, height: 1000 }, { width: 903, height: 451 }],
    ["a small one keeps its size", { width: 300, height: 200 }, { width: 300, height: 200 }],
    ["a tiny one grows to the least side", { width: 10, height: 10 }, { width: 120, height: 120 }],
    ["an unknown size counts as 900 × 900", {}, { width: 900, height: 900 }],
  ])("%s", (_, size, expected) => {
    const image = newImageFromAsset({ assetId: "x", kind: "image", fileName: "  ", ...size }, onBoard, id);
    expect(image.transform).toMatchObject(expected);
    expect(image).toMatchObject({ name: "Image", fit: "contain", cornerRadius: 0 });
  });

  it("makes a 3D render a full-artboard cover picture", () => {
    expect(newImageFromAsset({ assetId: "r", kind: "render" }, onBoard, id)).toMatchObject({
      name: "3D render",
      fit: "cover",
      transform: { x: 0, y: 0, width: 1290, height: 2796 },
    });
  });
});

describe("arranging", () => {
  const doc = design([artboard("a1", "One", [boxed("e1", 0, 0, 100, 100), boxed("e2", 500, 40, 200, 50), boxed("e3", 100, 300, 50, 50, { locked: true })])]);
  const order = (d: typeof doc) => d.artboards[0]!.elements.map((e) => e.id);

  it("restacks one step or to an end, and moves to a row's index", () => {
    expect(order(restack(doc, "e1", "forward"))).toEqual(["e2", "e1", "e3"]);
    expect(order(restack(doc, "e1", "front"))).toEqual(["e2", "e3", "e1"]);
    expect(order(restack(doc, "e3", "back"))).toEqual(["e3", "e1", "e2"]);
    expect(restack(doc, "e3", "forward")).toBe(doc);
    expect(order(moveToIndex(doc, "e1", 2))).toEqual(["e2", "e3", "e1"]);
  });

  it("aligns one element to its artboard, locked or not, and several to their bounds", () => {
    expect(align(doc, ["e3"], "right").artboards[0]!.elements[2]!.transform.x).toBe(1240);
    expect(align(doc, ["e2"], "middle").artboards[0]!.elements[1]!.transform.y).toBe(1373);
    const both = align(doc, ["e1", "e2", "e3"], "bottom").artboards[0]!.elements;
    expect(both.map((e) => e.transform.y)).toEqual([250, 300, 300]);
    const centred = align(doc, ["e1", "e2"], "center").artboards[0]!.elements;
    expect(centred.map((e) => e.transform.x)).toEqual([300, 250, 100]);
    const shelfDoc = { ...doc, shelf: { elements: [boxed("s1", 7, 7, 10, 10)], revision: 0 } };
    expect(align(shelfDoc, ["s1"], "left").shelf.elements[0]!.transform.x).toBe(7);
  });

  it("distributes three unlocked elements with equal gaps and refuses fewer", () => {
    const row = design([artboard("a1", "One", [boxed("a", 0, 0, 100, 10), boxed("b", 150, 0, 50, 10), boxed("c", 900, 0, 100, 10)])]);
    expect(distribute(row, ["a", "b", "c"], "horizontal").artboards[0]!.elements.map((e) => e.transform.x)).toEqual([0, 475, 900]);
    expect(distribute(doc, ["e1", "e2", "e3"], "horizontal")).toBe(doc);
  });

  it("locks all unless all are locked", () => {
    const locked = toggleFlag(doc, ["e1", "e3"], "locked");
    expect(locked.artboards[0]!.elements.map((e) => e.locked)).toEqual([true, false, true]);
    expect(toggleFlag(locked, ["e1", "e3"], "locked").artboards[0]!.elements.map((e) => e.locked)).toEqual([false, false, false]);
  });
});

describe("motion layers", () => {
  it("names recipes and makes valid full-artboard layers with a seed", () => {
    expect(recipeName("fallingLeaves")).toBe("Falling leaves");
    expect(recipeName("lightRays")).toBe("Light rays");
    const particles = newMotionLayer({ particles: "snowfall" }, board, id, 42)!;
    expect(particles).toMatchObject({ type: "particles", name: "Particles", seed: 42, transform: { x: 0, y: 0, width: 1290, height: 2796 } });
    expect(newMotionLayer({ shader: "fog" }, board, id)).toMatchObject({ type: "shader", name: "Shader" });
  });

  it("gives a still artboard 8 seconds of motion and keeps an existing length", () => {
    const doc = design([board, { ...artboard("a2"), motion: { duration: 3 } }]);
    expect(withMotion(doc, "a1").artboards[0]!.motion).toEqual({ duration: 8 });
    expect(withMotion(doc, "a2").artboards[1]!.motion).toEqual({ duration: 3 });
  });
});

describe("video layers", () => {
  it("sizes a recording at 60 % of the artboard width, 9/16 high when its size is unknown", () => {
    expect(newVideo({ _id: "r", width: 1000, height: 2000 }, board, id).transform).toMatchObject({ width: 774, height: 1548, x: 258, y: 624 });
    expect(newVideo({ _id: "r" }, board, id)).toMatchObject({ name: "Video", fit: "cover", loop: true, cornerRadius: 0, transform: { width: 774, height: 435 } });
  });
});
