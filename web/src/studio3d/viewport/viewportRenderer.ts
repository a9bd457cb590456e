// The viewport's WebGL renderer and the life of its graphics context. The studio keeps one canvas
// between visits: leaving frees every GPU resource and loses the canvas's context, coming back
// restores that same context. A browser frees a lost context's memory only when its canvas is
// collected, so a new canvas per visit would leave one lost context behind each time.
import { NoToneMapping, PCFShadowMap, SRGBColorSpace, WebGLRenderer } from "three";
import { RectAreaLightUniformsLib } from "three/examples/jsm/lights/RectAreaLightUniformsLib.js";

/** How long the browser may take to report a loss or a restore before the canvas is given up. */
const CONTEXT_EVENT_MS = 10_000;

type Context = WebGLRenderingContext | WebGL2RenderingContext;

interface KeptCanvas {
  canvas: HTMLCanvasElement;
  context: Context;
  extension: WEBGL_lose_context;
  /** Settles once the browser has reported the loss (a restore is allowed only after it). */
  lost: Promise<boolean>;
}

/** The canvas of the last visit, its context lost. */
let kept: KeptCanvas | null = null;
/** A restore that its viewport no longer wanted: the next viewport takes it. */
let handedBack: Promise<HTMLCanvasElement> | null = null;
/** The contexts of canvases handed out restored. */
const restored = new WeakMap<HTMLCanvasElement, Context>();

function contextEvent(canvas: HTMLCanvasElement, type: "webglcontextlost" | "webglcontextrestored"): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      canvas.removeEventListener(type, seen);
      resolve(false);
    }, CONTEXT_EVENT_MS);
    const seen = (event: Event) => {
      // A lost context can be restored only when its loss was not left to the browser; the
      // browser takes note of that once the event is over, so the answer waits for a new task.
      event.preventDefault();
      clearTimeout(timer);
      setTimeout(() => resolve(true), 0);
    };
    canvas.addEventListener(type, seen, { once: true });
  });
}

/**
 * The canvas kept from the last visit, once its context is restored (or a new canvas when the
 * browser does not restore it); null when none is kept.
 */
export function keptCanvas(): Promise<HTMLCanvasElement> | null {
  if (handedBack) {
    const waiting = handedBack;
    handedBack = null;
    return waiting;
  }
  const last = kept;
  kept = null;
  return last ? restore(last) : null;
}

/** Gives back what keptCanvas answered when the viewport that asked closed before it came. */
export function handBackCanvas(waiting: Promise<HTMLCanvasElement>) {
  handedBack = waiting;
  void waiting.then((canvas) => {
    if (handedBack !== waiting) return;
    handedBack = null;
    const context = restored.get(canvas);
    if (context) keep(canvas, context);
  });
}

async function restore(last: KeptCanvas): Promise<HTMLCanvasElement> {
  if (await last.lost) {
    const done = contextEvent(last.canvas, "webglcontextrestored");
    last.extension.restoreContext();
    if ((await done) && !last.context.isContextLost()) {
      restored.set(last.canvas, last.context);
      return last.canvas;
    }
  }
  // A context restored after all, too late, is lost again at once.
  last.canvas.addEventListener("webglcontextrestored", () => last.extension.loseContext(), { once: true });
  return document.createElement("canvas");
}

/** Shrinks the drawing buffer while the context still lives (a lost one keeps its size), loses the context and keeps the canvas. */
function keep(canvas: HTMLCanvasElement, context: Context): boolean {
  const extension = context.isContextLost() ? null : context.getExtension("WEBGL_lose_context");
  canvas.width = 1;
  canvas.height = 1;
  canvas.remove();
  restored.delete(canvas);
  if (!extension) return false;
  const lost = contextEvent(canvas, "webglcontextlost");
  extension.loseContext();
  kept = { canvas, context, extension, lost };
  return true;
}

/** A renderer drawing into `canvas` (a new one when none is given) that fills `container`. */
export function createRenderer(container: HTMLElement, canvas?: HTMLCanvasElement): WebGLRenderer {
  const renderer = new WebGLRenderer({ canvas, antialias: false, alpha: true, preserveDrawingBuffer: true, powerPreference: "high-performance" });
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = PCFShadowMap;
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = NoToneMapping;
  renderer.setClearColor(0x000000, 0);
  const element = renderer.domElement;
  element.style.display = "block";
  element.style.width = "100%";
  element.style.height = "100%";
  container.appendChild(element);
  RectAreaLightUniformsLib.init();
  return renderer;
}

/** Frees what the renderer still holds and gives its graphics context back at once. */
export function releaseRenderer(renderer: WebGLRenderer) {
  const context = renderer.getContext();
  renderer.renderLists.dispose();
  renderer.dispose();
  if (!keep(renderer.domElement, context)) renderer.forceContextLoss();
}
