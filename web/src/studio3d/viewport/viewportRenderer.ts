// The viewport's WebGL renderer and the life of its graphics context: made with the canvas in the
// page, given back whole when the viewport goes.
import { NoToneMapping, PCFShadowMap, SRGBColorSpace, WebGLRenderer } from "three";
import { RectAreaLightUniformsLib } from "three/examples/jsm/lights/RectAreaLightUniformsLib.js";

/** A renderer drawing into a canvas that fills `container`. */
export function createRenderer(container: HTMLElement): WebGLRenderer {
  const renderer = new WebGLRenderer({ antialias: false, alpha: true, preserveDrawingBuffer: true, powerPreference: "high-performance" });
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = PCFShadowMap;
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = NoToneMapping;
  renderer.setClearColor(0x000000, 0);
  const canvas = renderer.domElement;
  canvas.style.display = "block";
  canvas.style.width = "100%";
  canvas.style.height = "100%";
  container.appendChild(canvas);
  RectAreaLightUniformsLib.init();
  return renderer;
}

/**
 * Frees what the renderer still holds and gives the graphics context back: the browser keeps a
 * context of a removed canvas alive until garbage collection, so leaving the studio would
 * otherwise hold one per visit.
 */
export function releaseRenderer(renderer: WebGLRenderer) {
  const canvas = renderer.domElement;
  renderer.renderLists.dispose();
  renderer.dispose();
  // The drawing buffer shrinks while the context still lives (a lost one keeps its size
  // until it is collected), then the context is given back.
  canvas.width = 1;
  canvas.height = 1;
  renderer.forceContextLoss();
  canvas.remove();
}
