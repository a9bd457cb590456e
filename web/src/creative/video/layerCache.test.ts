import { describe, expect, it } from "vitest";
import type { SceneLayers } from "../sceneLayers";
import { LayerCache } from "./layerCache";
import { film, scene } from "./testFixtures";

const input = (id: string, extra: { language?: string } = {}) => ({
  video: film([]),
  scene: scene(id),
  language: extra.language ?? "en-US",
  primary: "en-US",
  urls: {},
  width: 720,
  height: 405,
});

describe("the preview's layer cache", () => {
  it("prepares a scene once per language and size, and drops the oldest of seven", async () => {
    const prepared: string[] = [];
    const cache = new LayerCache(async (i) => {
      prepared.push(`${i.scene.id}/${i.language}`);
      return {} as SceneLayers;
    });
    await cache.layers(input("a"));
    await cache.layers(input("a"));
    await cache.layers(input("a", { language: "de-DE" }));
    for (const id of ["b", "c", "d", "e"]) await cache.layers(input(id));
    await cache.layers(input("a"));
    expect(cache.size).toBe(6);
    await cache.layers(input("f"));
    await cache.layers(input("a", { language: "de-DE" }));
    expect(prepared).toEqual(["a/en-US", "a/de-DE", "b/en-US", "c/en-US", "d/en-US", "e/en-US", "f/en-US", "a/de-DE"]);
  });

  it("forgets a failed preparation", async () => {
    let calls = 0;
    const cache = new LayerCache(async () => {
      calls++;
      throw new Error("Media could not be loaded");
    });
    await expect(cache.layers(input("a"))).rejects.toThrow();
    await expect(cache.layers(input("a"))).rejects.toThrow();
    expect([calls, cache.size]).toEqual([2, 0]);
  });
});
