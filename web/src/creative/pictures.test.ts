// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { createCreativeStore } from "../backend/fakeCreative";
import { colorAt, cropFor, cssBackground, fullPictureBox, linearGradientLine } from "./fills";
import { loadPictureFile, PictureCache, resolveAssetUrls } from "./pictures";
import { artboard, design, imageLayer } from "../shared/design/testFixtures";

function fakeFetch(failing: (url: string) => boolean = () => false) {
  const requests: string[] = [];
  const send = (async (url: string) => {
    requests.push(url);
    return failing(url) ? new Response(null, { status: 403 }) : new Response(new Uint8Array(10));
  }) as unknown as typeof fetch;
  return { send, requests };
}

describe("picture cache", () => {
  it("fetches once per address and drops the least recently used", async () => {
    const { send, requests } = fakeFetch();
    const cache = new PictureCache(send, 2, 1000);
    await cache.fetch("https://a/1");
    await cache.fetch("https://a/2");
    await cache.fetch("https://a/1");
    await cache.fetch("https://a/3");
    await cache.fetch("https://a/1");
    expect(requests).toEqual(["https://a/1", "https://a/2", "https://a/3"]);
    expect(cache.size).toBe(2);
    await cache.fetch("https://a/2");
    expect(requests.at(-1)).toBe("https://a/2");
  });

  it("keeps no failure, limits bytes and retries once with cors=1", async () => {
    const { send, requests } = fakeFetch((url) => !url.includes("cors=1"));
    const cache = new PictureCache(send, 48, 15);
    await expect(loadPictureFile("https://cdn.example/p.png?v=2", cache)).resolves.toBeInstanceOf(Blob);
    expect(requests).toEqual(["https://cdn.example/p.png?v=2", "https://cdn.example/p.png?v=2&cors=1"]);
    await new Promise((r) => setTimeout(r, 0));
    expect(cache.size).toBe(1);
    await cache.fetch("https://cdn.example/q.png?cors=1");
    await new Promise((r) => setTimeout(r, 0));
    expect(cache.totalBytes).toBeLessThanOrEqual(15);
    await expect(loadPictureFile("data:image/png;base64,xx", new PictureCache(fakeFetch(() => true).send))).rejects.toThrow(
      "Image request failed (403)",
    );
  });
});

describe("asset addresses", () => {
  it("takes the editor assets, then asks for the missing referenced ones", async () => {
    const { store, handlers } = createCreativeStore();
    const backend = createFakeBackend(handlers);
    const known = await backend.mutation<string>("assets:register", { projectId: "p1", fileName: "a.png" });
    const other = await backend.mutation<string>("assets:register", { projectId: "p2", fileName: "b.png" });
    const doc = design([artboard("x", "X", [imageLayer("1", known), imageLayer("2", other), imageLayer("3", "unknown")])]);
    const urls = await resolveAssetUrls(backend, "p1", [doc]);
    expect([...urls.keys()].sort()).toEqual([known, other].sort());
    const asked = store.log.filter((c) => c.name === "assets:getUrls").map((c) => c.args.assetIds);
    expect(asked).toEqual([[other, "unknown"]]);
  });
});

describe("fills and crops", () => {
  const stops = [
    { offset: 1, color: "#ffffff" },
    { offset: 0, color: "#000000" },
  ];

  it("writes CSS backgrounds with sorted stops", () => {
    expect(cssBackground({ kind: "linear-gradient", angle: 0, stops })).toBe("linear-gradient(90deg, #000000 0%, #ffffff 100%)");
    expect(cssBackground({ kind: "radial-gradient", centerX: 0.5, centerY: 0.5, radius: 1, stops })).toBe(
      "radial-gradient(circle at 50% 50%, #000000 0%, #ffffff 100%)",
    );
    expect(cssBackground({ kind: "ai-chroma" })).toBe("#00ff00");
    expect(colorAt(stops, 0.5)).toBe("#808080");
    expect(colorAt(stops, 2)).toBe("#ffffff");
  });

  it("runs a linear gradient through the box centre over its projected length", () => {
    const line = linearGradientLine({ kind: "linear-gradient", angle: 90, stops }, 200, 100);
    expect(line.x1).toBeCloseTo(100);
    expect(line.y1).toBeCloseTo(0);
    expect(line.y2).toBeCloseTo(100);
  });

  it("finds the full picture behind a crop and crops it back", () => {
    const visible = { x: 100, y: 50, width: 50, height: 50, rotation: 30 };
    const crop = { top: 0.25, right: 0.25, bottom: 0.25, left: 0.25 };
    const full = fullPictureBox(visible, crop);
    expect([full.width, full.height]).toEqual([100, 100]);
    const back = cropFor(full, visible);
    expect(back.crop).toEqual(crop);
    expect(back.visible.x).toBeCloseTo(100);
    expect(back.visible.y).toBeCloseTo(50);
    expect(cropFor(full, { ...visible, width: 0 }).crop.right).toBeCloseTo(0.73);
  });
});
