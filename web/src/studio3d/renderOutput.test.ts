import { describe, expect, it, vi } from "vitest";
import { overlayFileName, pngSize, renderFileName, renderOverlay, renderPng, type RenderTarget } from "./renderOutput";
import { measureUpload, uploadTypeProblem } from "../shared/media/uploadRules";

/** A renderer whose drawing buffer may come out smaller than asked, as a browser short of memory does. */
function fakeRenderer(shrink = 1) {
  const state = { ratio: 2, alpha: 1, width: 800, height: 600, buffer: { w: 1600, h: 1200 } };
  const canvas = { toBlob: (cb: (b: Blob | null) => void) => cb(new Blob(["png"], { type: "image/png" })) } as unknown as HTMLCanvasElement;
  const target: RenderTarget = {
    getPixelRatio: () => state.ratio,
    setPixelRatio: (r) => (state.ratio = r),
    getClearAlpha: () => state.alpha,
    setClearAlpha: (a) => (state.alpha = a),
    getSize: (t) => t.set(state.width, state.height),
    setSize: (w, h) => {
      state.width = w;
      state.height = h;
      state.buffer = { w: Math.floor(w * state.ratio * shrink), h: Math.floor(h * state.ratio * shrink) };
    },
    getContext: () => ({ drawingBufferWidth: state.buffer.w, drawingBufferHeight: state.buffer.h }),
    domElement: canvas,
  };
  return { state, target };
}

const hooks = () => ({ draw: vi.fn(), nextFrame: () => Promise.resolve() });

describe("PNG renders", () => {
  it("renders at the exact size and restores ratio, clear alpha and size", async () => {
    const { state, target } = fakeRenderer();
    const blob = await renderPng(target, hooks(), 1290, 2796, true);
    expect(blob.type).toBe("image/png");
    expect(state).toMatchObject({ ratio: 2, alpha: 1, width: 800, height: 600 });
  });

  it("a shrunk drawing buffer fails with its own size and still restores", async () => {
    const { state, target } = fakeRenderer(0.5);
    await expect(renderPng(target, hooks(), 1290, 2796, true)).rejects.toThrow("Could not create a 1290 × 2796 render buffer (got 645 × 1398)");
    expect(state).toMatchObject({ ratio: 2, alpha: 1, width: 800, height: 600 });
  });

  it("overlay mode is switched off when the overlay render fails", async () => {
    const modes: boolean[] = [];
    await expect(renderOverlay((on) => modes.push(on), hooks(), () => Promise.reject(new Error("lost")))).rejects.toThrow("lost");
    expect(modes).toEqual([true, false]);
  });
});

describe("render files", () => {
  it.each([
    ["Hero Shot!", 7, "hero-shot-7.png"],
    ["!!!", 7, "3d-scene-7.png"],
    ["  Über  Scene 2 ", 12, "ber-scene-2-12.png"],
  ])("%s at %i is %s", (name, revision, file) => {
    expect(renderFileName(name, revision)).toBe(file);
  });

  it("names the overlay after the render", () => {
    expect(overlayFileName("hero-shot-7.png")).toBe("hero-shot-7.png.screen-overlay.png");
  });

  it("reads the size from the PNG header", () => {
    const bytes = new Uint8Array(24);
    new DataView(bytes.buffer).setUint32(16, 1290);
    new DataView(bytes.buffer).setUint32(20, 2796);
    expect(pngSize(bytes)).toEqual({ width: 1290, height: 2796 });
    expect(pngSize(new Uint8Array(10))).toBeNull();
  });
});

describe("upload rules", () => {
  it.each([
    [{ type: "image/png", size: 31 * 1024 * 1024 }, "screenshot", "The 30 MB upload limit was exceeded."],
    [{ type: "image/svg+xml", size: 10 }, "screenshot", "Use a PNG, JPEG, or WebP app screenshot."],
    [{ type: "image/gif", size: 10 }, "image", "Use a PNG, JPEG, WebP, or SVG image."],
    [{ type: "image/svg+xml", size: 10 }, "image", null],
  ] as const)("%o as %s", (file, kind, problem) => {
    expect(uploadTypeProblem(file, kind, true)).toBe(problem);
  });

  it("needs a project", () => {
    expect(uploadTypeProblem({ type: "image/png", size: 1 }, "image", false)).toBe("Open a project before uploading an image");
  });

  it.each([
    ["a size-less SVG", new File(["<svg/>"], "a.svg", { type: "image/svg+xml" }), { width: 0, height: 0 }, "SVG needs a width, height, or viewBox"],
    ["an over-wide picture", new File(["x"], "wide.png", { type: "image/png" }), { width: 9000, height: 10 }, "wide.png: this image is too large."],
    ["over 40 megapixels", new File(["x"], "big.png", { type: "image/png" }), { width: 8000, height: 6000 }, "too large"],
  ])("refuses %s", async (_, file, size, message) => {
    await expect(measureUpload(file, () => Promise.resolve(size))).rejects.toThrow(message);
  });

  it("names an unreadable SVG", async () => {
    const file = new File(["<svg"], "bad.svg", { type: "image/svg+xml" });
    await expect(measureUpload(file, () => Promise.reject(new Error("x")))).rejects.toThrow("Invalid SVG image");
  });
});
