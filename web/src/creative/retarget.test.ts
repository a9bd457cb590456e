import { describe, expect, it } from "vitest";
import { convertDocument, retargetContext, syncDesigns, textSignature } from "./retarget";
import type { Element } from "../shared/design/schema";
import { findFrame } from "./frames";
import { targetOrFallback, type DesignTarget } from "../shared/design/targets";
import { artboard, design, frameLayer, run, textLayer } from "../shared/design/testFixtures";
import { plainText } from "./textRuns";

const T = targetOrFallback;
const ids = () => {
  let n = 0;
  return () => `id-${++n}`;
};

function shape(id: string, x: number, y: number, width: number, height: number, color = "#222222"): Element {
  return {
    id,
    name: "Background",
    type: "shape",
    shape: "rectangle",
    transform: { x, y, width, height, rotation: 0, opacity: 1 },
    locked: false,
    hidden: false,
    fill: { kind: "solid", color },
    cornerRadius: 10,
  };
}

function frame(name: string, screenshotAssetId?: string): Element {
  const f = findFrame("builtin:iphone-frame")!;
  return frameLayer("frame", {
    name,
    transform: { x: 145, y: 640, width: 1000, height: 2032, rotation: 0, opacity: 1 },
    frameAssetId: f.id,
    ...(screenshotAssetId ? { screenshotAssetId } : {}),
    screenMask: f.screen,
  });
}

describe("moving layers to another target", () => {
  it("stretches full-width layers and keeps centred ones centred (iPhone to iPad)", () => {
    const ctx = retargetContext(T("iphone-69-portrait"), { to: T("ipad-13-portrait"), createId: ids() });
    expect(ctx.scale).toBeCloseTo(2752 / 2796);
    const bg = ctx.moveLayer(shape("bg", 0, 0, 1290, 600), "A")!;
    expect(bg.transform.x).toBe(0);
    expect(bg.transform.width).toBeCloseTo(1290 * ctx.scale + (2064 - 1290 * ctx.scale));
    const headline = ctx.moveLayer(textLayer([run("Hi")], { transform: { x: 90, y: 150, width: 1110, height: 340, rotation: 0, opacity: 1 } }), "A")!;
    const t = headline.transform;
    expect(t.x + t.width / 2).toBeCloseTo(2064 / 2);
  });

  it("raises type to the destination's floor, except between fixed layouts", () => {
    const from: DesignTarget = { ...T("iphone-69-portrait"), width: 1000, height: 1000 };
    const to: DesignTarget = { ...T("iphone-69-portrait"), width: 300, height: 300, minFontSize: 28 };
    const ctx = retargetContext(from, { to, createId: ids() });
    const moved = ctx.moveLayer(textLayer([run("Hi", { fontSize: 30 })]), "A");
    expect(moved?.type === "richText" && moved.runs[0]!.fontSize).toBeCloseTo(28);
    expect(ctx.warnings.map((w) => w.code)).toEqual(["type-floor-applied"]);

    const fixed = retargetContext(T("apple-header"), { to: T("apple-search"), createId: ids() });
    const layer = textLayer([run("Hi", { fontSize: 10 })]);
    const kept = fixed.moveLayer(layer, "A")!;
    expect(kept.transform).toEqual(layer.transform);
    expect(kept.type === "richText" && kept.runs[0]!.fontSize).toBe(10);
    expect(fixed.warnings).toEqual([]);
  });

  it.each([
    ["shot", "image", "frame-flattened"],
    [undefined, undefined, "frame-dropped-empty"],
  ])("flattens or drops a frame for a frameless target (screenshot %s)", (shot, type, code) => {
    const ctx = retargetContext(T("iphone-69-portrait"), { to: T("apple-tv"), createId: ids() });
    const moved = ctx.moveLayer(frame("iPhone", shot), "A");
    expect(moved?.type).toBe(type);
    if (moved?.type === "image") expect(moved.assetId).toBe("shot");
    expect(ctx.warnings.map((w) => w.code)).toEqual([code]);
  });

  it.each([
    ["iPhone portrait", "Android"],
    ["iPhone", "Android"],
    ["Hero phone", "Hero phone"],
  ])("swaps an iPhone frame named %s to the Android frame, named %s", (name, expected) => {
    const ctx = retargetContext(T("iphone-69-portrait"), { to: T("play-phone"), createId: ids() });
    const moved = ctx.moveLayer(frame(name, "shot"), "A");
    expect(moved?.type === "deviceFrame" && [moved.frameAssetId, moved.name]).toEqual(["builtin:android-frame", expected]);
    expect(ctx.warnings[0]?.code).toBe("frame-swapped");
  });
});

describe("converting documents", () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => artboard(`a${i}`, `Screenshot ${i + 1}`));

  it("keeps the design limit and excludes boards beyond the store limit", () => {
    const header = convertDocument(design(many(12)), T("iphone-69-portrait"), { to: T("apple-header"), createId: ids() });
    expect(header.document.artboards).toHaveLength(10);
    expect(header.warnings.map((w) => w.code)).toContain("artboards-truncated");

    const play = convertDocument(design(many(12)), T("iphone-69-portrait"), { to: T("play-phone"), createId: ids() });
    expect(play.document.artboards.map((a) => a.excluded ?? false)).toEqual([...Array(8).fill(false), ...Array(4).fill(true)]);
    expect(play.document.artboards[0]).toMatchObject({ width: 1080, height: 1920, revision: 0 });
    expect(play.warnings.map((w) => w.code)).toEqual(["artboards-truncated"]);
    expect(play.document.target).toBe("play-phone");
  });
});

describe("syncing designs between targets", () => {
  const source = design([
    artboard("s1", "Intro", [shape("bg", 0, 0, 1290, 2796), textLayer([run("Hello")], { id: "h" })]),
  ]);
  const dest = convertDocument(source, T("iphone-69-portrait"), { to: T("play-phone"), createId: ids() }).document;
  const sync = (src = source, d = dest, accept?: (c: { kind: string }) => boolean) =>
    syncDesigns(src, d, T("iphone-69-portrait"), { to: T("play-phone"), createId: ids(), ...(accept ? { accept } : {}) });

  it("finds nothing the second time", () => {
    const first = sync();
    expect(first.changes).toEqual([]);
    expect(sync(source, first.document).changes).toEqual([]);
  });

  it("reports edited text as text and a new colour as style", () => {
    const edited = structuredClone(source);
    const els = edited.artboards[0]!.elements;
    els[1] = textLayer([run("Hello there")], { id: "h" });
    els[0] = shape("bg", 0, 0, 1290, 2796, "#ff0000");
    const result = sync(edited);
    expect(result.changes.map((c) => c.kind).sort()).toEqual(["style", "text"]);
    const text = result.changes.find((c) => c.kind === "text")!;
    expect([text.before, text.after]).toEqual(["Hello", "Hello there"]);
    const merged = result.document.artboards[0]!.elements[1]!;
    expect(merged.type === "richText" && plainText(merged)).toBe("Hello there");
  });

  it("lists refused changes but leaves the destination as it was", () => {
    const edited = structuredClone(source);
    edited.artboards[0]!.elements.push(textLayer([run("New")], { id: "n", name: "Caption" }));
    edited.artboards.push(artboard("s2", "Extra"));
    const result = sync(edited, dest, () => false);
    expect(result.changes.map((c) => c.kind).sort()).toEqual(["added", "screen-added"]);
    expect(result.document.artboards[0]!.elements).toHaveLength(2);
    expect(result.document.artboards).toHaveLength(1);
  });

  it("signs a text with its language variants in order", () => {
    const layer = textLayer([run("Hi")], { localeText: { fr: "Salut", de: "Hallo" } });
    expect(textSignature(layer)).toBe("Hi\0de=Hallo\0fr=Salut");
  });
});
