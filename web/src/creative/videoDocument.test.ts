import { describe, expect, it } from "vitest";
import {
  checkCreativeVideo,
  creativeVideoDocument,
  normalizeCreativeVideo,
  sceneAt,
  sceneMediaIds,
  type CreativeVideoDocument,
} from "./videoDocument";

const scene = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  assetId: "m-" + id,
  kind: "image",
  duration: 2,
  ...extra,
});

const video = (extra: Record<string, unknown> = {}) => ({
  schemaVersion: 2,
  purpose: "preview",
  width: 886,
  height: 1920,
  fps: 30,
  posterTime: 0,
  scenes: [scene("a"), scene("b")],
  ...extra,
});

const messages = (input: unknown) => {
  const result = checkCreativeVideo(input);
  return result.ok ? [] : result.messages;
};

describe("creative video checks", () => {
  it("fills defaults on a valid document", () => {
    const result = checkCreativeVideo(video());
    expect(result.ok).toBe(true);
    if (result.ok) {
      expect(result.document.music).toBeNull();
      expect(result.document.scenes[0]).toMatchObject({ transition: "fade", motion: "none", volume: 0, text: {} });
    }
  });

  it.each([
    [{ store: "play", purpose: "header", width: 3840, height: 1646 }, ["Google Play videos use the promo video placement"]],
    [{ scenes: [scene("a", { duration: 31 })] }, ["Video must not exceed 30 seconds"]],
    [{ store: "ads", scenes: [scene("a", { duration: 45 })] }, []],
    [{ store: "ads", scenes: [scene("a", { duration: 30 }), scene("b", { duration: 30.5 })] }, ["Video must not exceed 60 seconds"]],
    [{ store: "ads", schemaVersion: 1, scenes: [scene("a", { duration: 31 })] }, ["Video must not exceed 30 seconds", "New video features require version 2"]],
    [{ schemaVersion: 1, store: "ads" }, ["New video features require version 2"]],
    [{ schemaVersion: 1, scenes: [scene("a", { kind: "card", assetId: "" })] }, ["New video features require version 2"]],
    [{ scenes: [scene("a", { kind: "design", design: { target: "t", artboardId: "x" } })] }, ["A design scene names its design, not media"]],
    [{ scenes: [scene("a", { kind: "design", assetId: "" })] }, ["A design scene names its design, not media"]],
    [{ scenes: [scene("a", { design: { target: "t", artboardId: "x" } })] }, ["Only design scenes name a design"]],
    [{ scenes: [scene("a", { assetId: "" })] }, ["Choose scene media"]],
    [{ scenes: [scene("a", { kind: "card" })] }, ["Title cards cannot reference scene media"]],
    [{ posterTime: 4 }, ["Poster frame must be inside the video"]],
    [{ scenes: [scene("a"), scene("a")] }, ["Scene IDs must be unique"]],
  ])("%j breaks %j", (extra, expected) => {
    expect(messages(video(extra))).toEqual(expected);
  });

  it("refuses bad fields before the rules", () => {
    expect(messages(video({ width: 887 }))).toHaveLength(1);
    expect(messages(video({ fps: 25 }))[0]).toMatch(/^fps/);
    expect(messages(video({ scenes: [] }))[0]).toMatch(/^scenes/);
  });
});

describe("creative video lookups", () => {
  const doc = creativeVideoDocument.parse(
    video({ scenes: [scene("a", { duration: 2 }), scene("b", { duration: 3 })] }),
  ) as CreativeVideoDocument;

  it.each([
    [0, "a", 0],
    [1, "a", 0.5],
    [2, "b", 0],
    [3.5, "b", 0.5],
    [9, "b", 1],
    [-1, "a", 0],
  ])("at %d s shows scene %s at progress %d", (t, id, progress) => {
    const at = sceneAt(doc, t);
    expect([at.scene.id, at.progress]).toEqual([id, progress]);
  });

  it("fails without scenes", () => {
    expect(() => sceneAt({ scenes: [] }, 0)).toThrow("Video has no scenes");
  });

  it("lists distinct media ids in order", () => {
    const s = doc.scenes[0]!;
    expect(sceneMediaIds({ ...s, localizedAssetIds: { de: "m-de", fr: "m-a" }, logoAssetId: "logo" })).toEqual([
      "m-a",
      "m-de",
      "logo",
    ]);
  });

  it("doubles only old App Store search videos", () => {
    const old = { purpose: "search" as const, width: 1920, height: 1280 };
    expect(normalizeCreativeVideo(old)).toMatchObject({ width: 3840, height: 2560 });
    const play = { ...old, store: "play" as const };
    expect(normalizeCreativeVideo(play)).toBe(play);
  });
});
