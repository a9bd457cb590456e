// The 3D studio's viewport: draws a scene document on demand with three and postprocessing,
// and renders exact-size PNGs and the screen overlay for the page. It composes the renderer and
// its context (viewportRenderer), the scene kept in step with the document (sceneSync), the
// camera and its controls (cameraRig), picking and handles (viewportHandles), the effects chain
// (postEffects) and the pictures (pictureRender).
import { Vector2, type Box3, type WebGLRenderer } from "three";
import type { RenderHooks } from "../renderOutput";
import type { SceneCamera } from "../sceneDocument";
import { CameraRig } from "./cameraRig";
import { offScreen, renderPicture, renderScreenOverlayPicture, type PictureHost } from "./pictureRender";
import { PostEffects } from "./postEffects";
import { SceneSync } from "./sceneSync";
import { ViewportHandles } from "./viewportHandles";
import { createRenderer, releaseRenderer } from "./viewportRenderer";
import { releaseMemoryWhenRested } from "../../native/pageMemory";
import { nextFrame, type HandleConfig, type ViewportCallbacks, type ViewportInput } from "./viewportTypes";

export { LAYER_CONTACT_SHADOW, LAYER_VIEW_ONLY } from "./viewportTypes";
export { handBackCanvas, keptCanvas } from "./viewportRenderer";
export type { HandleConfig, Selection, ViewportCallbacks, ViewportInput } from "./viewportTypes";

export class StudioViewport {
  readonly renderer: WebGLRenderer;
  private readonly rig: CameraRig;
  private readonly sync: SceneSync;
  private readonly effects: PostEffects;
  private readonly handles: ViewportHandles;
  private readonly pictures: PictureHost;
  private input: ViewportInput | null = null;
  private overlay = false;
  private rendering = false;
  private drawQueued = false;
  private disposed = false;
  private firstContent = false;
  private readonly resizeObserver = new ResizeObserver(() => this.requestDraw());

  /** Draws into `into` (the canvas from keptCanvas) or into a canvas of its own. */
  constructor(
    private readonly container: HTMLElement,
    private readonly callbacks: ViewportCallbacks = {},
    into?: HTMLCanvasElement,
  ) {
    this.renderer = createRenderer(container, into);
    const canvas = this.renderer.domElement;
    canvas.addEventListener("webglcontextlost", this.contextLost);
    this.rig = new CameraRig(canvas, () => this.requestDraw(), () => this.reportCamera());
    this.sync = new SceneSync(this.renderer, callbacks, () => this.contentReady());
    this.handles = new ViewportHandles({
      canvas,
      container,
      scene: this.sync.scene,
      camera: () => this.rig.camera,
      pickable: () => this.sync.pickable(),
      setOrbit: (enabled) => this.rig.setEnabled(enabled),
      requestDraw: () => this.requestDraw(),
      onSelect: (selection) => callbacks.onSelect?.(selection),
    });
    this.effects = new PostEffects(this.renderer);
    this.pictures = this.pictureHost();
    this.resizeObserver.observe(container);
  }

  /** The camera drawing now. */
  private get camera() {
    return this.rig.camera;
  }

  /** The pivot handle, once shown. */
  get pivot() {
    return this.handles.pivot;
  }

  private contextLost = (event: Event) => {
    event.preventDefault();
    console.warn("3D preview lost its graphics context");
    this.callbacks.onContextLost?.();
  };

  /** Whether the viewport can draw (mounted and not disposed). */
  get ready(): boolean {
    return !this.disposed;
  }

  requestDraw() {
    if (this.drawQueued || this.disposed) return;
    this.drawQueued = true;
    requestAnimationFrame(() => {
      this.drawQueued = false;
      if (this.disposed) return;
      try {
        this.draw();
      } catch (error) {
        this.callbacks.onError?.(error);
      }
    });
  }

  /** Takes a new document (and assets and marker settings) and redraws. */
  update(input: ViewportInput) {
    this.input = input;
    const doc = input.document;
    this.renderer.setPixelRatio(Math.min((window.devicePixelRatio || 1) * doc.render.supersampling, 2));
    this.rig.apply(doc.camera, this.overlay);
    this.sync.apply(input, this.overlay, this.camera.far);
    this.effects.invalidate();
    this.requestDraw();
  }

  /** Draws one frame now; nothing while the context is lost (the editor builds a new viewport). */
  draw() {
    const doc = this.input?.document;
    if (!doc || this.disposed || this.renderer.getContext().isContextLost()) return;
    const size = new Vector2();
    this.renderer.getSize(size);
    if (!this.rendering) {
      const w = Math.max(1, this.container.clientWidth);
      const h = Math.max(1, this.container.clientHeight);
      if (w !== size.x || h !== size.y) {
        this.renderer.setSize(w, h, false);
        size.set(w, h);
      }
    }
    this.rig.fit(Math.max(size.x / Math.max(size.y, 1), 0.01));
    if (!this.overlay && this.rig.step()) this.requestDraw();
    this.handles.update(size.y);
    this.sync.updateFloor(this.camera);
    if (doc.background.type === "ai-chroma") {
      this.renderer.setRenderTarget(null);
      this.renderer.render(this.sync.scene, this.camera);
      return;
    }
    this.effects.render(doc, this.sync.scene, this.camera, this.overlay, size);
  }

  /** Shows a move, rotate or scale handle on an object (null hides it). */
  setHandle(config: HandleConfig | null) {
    this.handles.set(config);
  }

  /** Renders the picture at an exact size. */
  renderPng(width: number, height: number, transparent = false): Promise<Blob> {
    return renderPicture(this.pictures, width, height, transparent);
  }

  /** Renders only the visible part of each device screen on transparency. */
  renderScreenOverlay(width: number, height: number): Promise<Blob> {
    return renderScreenOverlayPicture(this.pictures, width, height);
  }

  /** Resolves when every visible object has drawn its content (models, fonts, pictures). */
  async settled(): Promise<void> {
    await this.sync.objects.settled();
  }

  /** The bounding box of every visible object whose content is drawn; null when there is none. */
  objectsBounds(): Box3 | null {
    return this.sync.objects.bounds();
  }

  /** Frees every GPU resource at once and gives the graphics context back. */
  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.resizeObserver.disconnect();
    this.rig.dispose();
    this.handles.dispose();
    this.sync.dispose();
    this.effects.dispose();
    this.renderer.domElement.removeEventListener("webglcontextlost", this.contextLost);
    releaseRenderer(this.renderer);
    releaseMemoryWhenRested();
  }

  private reportCamera() {
    const doc = this.input?.document;
    const camera: SceneCamera | null = doc ? this.rig.reported(doc.camera) : null;
    if (camera) this.callbacks.onCameraChange?.(camera);
  }

  private contentReady() {
    if (!this.firstContent) {
      this.firstContent = true;
      this.callbacks.onFirstContent?.();
    }
    this.requestDraw();
  }

  private setOverlay(on: boolean) {
    this.overlay = on;
    this.sync.showLights(!on);
    if (this.input) this.update(this.input);
  }

  private pictureHost(): PictureHost {
    const hooks: RenderHooks = { draw: () => this.draw(), nextFrame };
    return {
      renderer: this.renderer,
      hooks,
      canDraw: () => !this.disposed && !!this.input,
      hold: async () => {
        const show = await offScreen(this.renderer.domElement, nextFrame);
        this.rendering = true;
        const controls = this.rig.controls;
        if (controls) controls.enabled = false;
        this.effects.resize();
        return () => {
          show();
          this.rendering = false;
          this.effects.resize();
          if (controls) controls.enabled = true;
          this.requestDraw();
        };
      },
      setOverlay: (on) => this.setOverlay(on),
      settled: () => this.sync.objects.settled(),
    };
  }
}
