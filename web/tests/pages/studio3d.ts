// Exposes the 3D studio's viewport to the browser tests, which drive it through page.evaluate.
import { CATALOGUE } from "../../src/studio3d/catalogue";
import { applyLook, LOOKS } from "../../src/studio3d/looks";
import { devicePresetForTarget, newModel, templateScene, type SceneDocument } from "../../src/studio3d/sceneDocument";
import { StudioViewport } from "../../src/studio3d/viewport/StudioViewport";
import { buildFloor } from "../../src/studio3d/viewport/floor";
import { Vector3, type Camera, type Object3D } from "three";

/** The test screenshot: red, green, blue and yellow quadrants and a white marker top left. */
function testScreenshot(landscape: boolean): string {
  const [w, h] = landscape ? [1440, 900] : [600, 1300];
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext("2d")!;
  const quadrants = [
    ["#ff0000", 0, 0],
    ["#00c000", w / 2, 0],
    ["#0000ff", 0, h / 2],
    ["#ffd000", w / 2, h / 2],
  ] as const;
  for (const [color, x, y] of quadrants) {
    ctx.fillStyle = color;
    ctx.fillRect(x, y, w / 2, h / 2);
  }
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, w / 5, h / 10);
  return canvas.toDataURL("image/png");
}

const bytesToBase64 = async (blob: Blob) => {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};

let viewport: StudioViewport | null = null;
const groups = new Map<string, Object3D>();
let released: { position: number[]; rotation: number[]; scale: number[] } | null = null;
const assets = () => ({ shot: testScreenshot(false), wide: testScreenshot(true) });
const TARGETS: Record<string, string> = { "galaxy-s21-ultra": "play-phone", "macbook-pro-14": "mac-16-10", "laptop-dell-xps": "windows-16-9" };

const studio = {
  CATALOGUE,
  LOOKS,
  applyLook,
  templateScene,
  devicePresetForTarget,
  newModel,
  /** The standard studio scene with one model showing the test screenshot. */
  modelScene(modelId: string): SceneDocument {
    const target = TARGETS[modelId];
    const scene = templateScene("studio", target ? devicePresetForTarget(target) : { ...devicePresetForTarget(undefined), modelId: modelId as never });
    const model = scene.objects[0]!;
    if (model.type === "model") model.displayAssetId = target?.startsWith("play") || !target ? "shot" : "wide";
    model.transform.rotation = [0, 0, 0];
    return scene;
  },
  rendererName(): string {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl?.getExtension("WEBGL_debug_renderer_info");
    return info ? String(gl!.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
  },
  async show(doc: SceneDocument) {
    if (!viewport) viewport = new StudioViewport(document.getElementById("viewport")!, { onObjectReady: (id, g) => void (g ? groups.set(id, g) : groups.delete(id)) });
    viewport.update({ document: doc, assets: assets(), showLightMarkers: false });
    await viewport.settled();
    for (let i = 0; i < 5; i += 1) await new Promise((r) => requestAnimationFrame(r));
  },
  /**
   * Puts the Transform mode's pivot handle on the scene's first object; answers where the handle's
   * origin, the middle of its x arrow, its x scale knob and two points along its z arc are on the page.
   */
  async pivotOn(doc: SceneDocument, proportional: boolean, space: "local" | "world") {
    await studio.show(doc);
    released = null;
    const object = groups.get(doc.objects[0]!.id)!;
    viewport!.setHandle({ object, mode: "combo", space, snap: false, proportional, onRelease: (o) => (released = { position: o.position.toArray(), rotation: o.rotation.toArray().slice(0, 3) as number[], scale: o.scale.toArray() }) });
    for (let i = 0; i < 3; i += 1) await new Promise((r) => requestAnimationFrame(r));
    const inner = viewport as unknown as { pivot: { root: Object3D }; camera: Camera };
    const rect = viewport!.renderer.domElement.getBoundingClientRect();
    const onPage = (x: number, y = 0) => {
      const p = inner.pivot.root.localToWorld(new Vector3(x, y, 0)).project(inner.camera);
      return { x: rect.left + ((p.x + 1) / 2) * rect.width, y: rect.top + ((1 - p.y) / 2) * rect.height };
    };
    return { origin: onPage(0), arrow: onPage(0.7), knob: onPage(1.22), arc: onPage(0.389, 0.389), arcAhead: onPage(0.289, 0.489), start: { position: object.position.toArray(), rotation: object.rotation.toArray().slice(0, 3) as number[], scale: object.scale.toArray() } };
  },
  /** What the handle wrote when the last drag ended. */
  released: () => released,
  pivotLabel: () => document.querySelector<HTMLElement>("[data-pivot-label]")?.textContent ?? "",
  /** Renders the picture and its overlay; answers both as base64 PNGs. */
  async render(doc: SceneDocument, width: number, height: number, overlay = true) {
    await studio.show(doc);
    const png = await bytesToBase64(await viewport!.renderPng(width, height, doc.background.type === "transparent"));
    const screen = overlay ? await bytesToBase64(await viewport!.renderScreenOverlay(width, height)) : null;
    return { png, screen };
  },
  /** Renders once while the drawing buffer comes out at half width, as a browser short of memory makes it. */
  async renderWithShrunkBuffer(doc: SceneDocument, width: number, height: number): Promise<string> {
    await studio.show(doc);
    const gl = viewport!.renderer.getContext();
    const real = Object.getOwnPropertyDescriptor(WebGL2RenderingContext.prototype, "drawingBufferWidth")!;
    Object.defineProperty(gl, "drawingBufferWidth", { configurable: true, get: () => Math.floor((real.get!.call(gl) as number) / 2) });
    try {
      await viewport!.renderPng(width, height);
      return "rendered";
    } catch (error) {
      return (error as Error).message;
    } finally {
      delete (gl as unknown as Record<string, unknown>).drawingBufferWidth;
    }
  },
  /** The mirror's render target size for a floor of this reflection resolution. */
  reflectionTargetSize(resolution: 256 | 512 | 1024): number {
    const stage = { ...templateScene("reflective-product").stage, reflectionResolution: resolution };
    let size = 0;
    buildFloor(stage, false)?.group.traverse((o) => {
      const r = o as unknown as { getRenderTarget?: () => { width: number } };
      if (r.getRenderTarget) size = r.getRenderTarget().width;
    });
    return size;
  },
  /** A PNG scaled down by a whole factor, for comparing with the committed references. */
  async downscale(base64: string, factor: number): Promise<string> {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
    const canvas = document.createElement("canvas");
    canvas.width = Math.round(bitmap.width / factor);
    canvas.height = Math.round(bitmap.height / factor);
    const ctx = canvas.getContext("2d")!;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL("image/png").split(",")[1]!;
  },
};

declare global {
  interface Window {
    studio: typeof studio;
  }
}

window.studio = studio;
