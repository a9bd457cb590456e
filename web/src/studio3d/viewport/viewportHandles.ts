// Picking and handles: a click (not a drag) on the canvas selects the object or floor under it,
// and the selected one carries the pivot handle or one of the move, turn and scale handles.
import { Raycaster, Vector2, Vector3, type Object3D, type OrthographicCamera, type PerspectiveCamera, type Scene } from "three";
import { TransformControls } from "three/examples/jsm/controls/TransformControls.js";
import { proportionalScale } from "../editorOps";
import { PivotHandle } from "./pivotHandle";
import { LAYER_VIEW_ONLY, type HandleConfig, type Selection } from "./viewportTypes";

export interface HandlesHost {
  readonly canvas: HTMLCanvasElement;
  readonly container: HTMLElement;
  readonly scene: Scene;
  camera(): PerspectiveCamera | OrthographicCamera;
  /** What a click can select. */
  pickable(): Object3D[];
  /** Orbiting is off while a handle is dragged. */
  setOrbit(enabled: boolean): void;
  requestDraw(): void;
  onSelect?(selection: Selection): void;
}

export class ViewportHandles {
  pivot: PivotHandle | null = null;
  private transform: TransformControls | null = null;
  private handle: HandleConfig | null = null;
  private readonly scaleAtDown = new Vector3();
  private readonly pointerDown = new Vector2();

  constructor(private readonly host: HandlesHost) {
    host.canvas.addEventListener("pointerdown", this.onPointerDown);
    host.canvas.addEventListener("pointerup", this.onPointerUp);
  }

  private onPointerDown = (event: PointerEvent) => {
    this.pointerDown.set(event.clientX, event.clientY);
  };

  private onPointerUp = (event: PointerEvent) => {
    if (this.pointerDown.distanceTo(new Vector2(event.clientX, event.clientY)) > 4) return;
    const rect = this.host.canvas.getBoundingClientRect();
    const pointer = new Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    const ray = new Raycaster();
    ray.setFromCamera(pointer, this.host.camera());
    const hits = ray.intersectObjects(this.host.pickable(), true);
    for (const hit of hits) {
      let node: Object3D | null = hit.object;
      while (node && !node.userData.objectId && !node.userData.floor) node = node.parent;
      if (node?.userData.objectId) return this.host.onSelect?.({ kind: "object", id: node.userData.objectId as string });
      if (node?.userData.floor) return this.host.onSelect?.({ kind: "floor" });
    }
  };

  /** Shows a move, rotate or scale handle on an object (null hides it). */
  set(config: HandleConfig | null) {
    this.handle = config;
    if (!config || config.mode === "combo") this.transform?.detach();
    if (config?.mode !== "combo") this.pivot?.set(null);
    if (!config) {
      this.host.requestDraw();
      return;
    }
    if (config.mode === "combo") {
      this.pivotHandle().set({ object: config.object, space: config.space, snap: config.snap, proportional: config.proportional, scalable: config.scalable !== false, onRelease: config.onRelease });
      this.host.requestDraw();
      return;
    }
    const t = this.transformControls();
    t.camera = this.host.camera();
    t.setMode(config.mode);
    t.setSpace(config.verticalOnly ? "world" : config.space);
    t.showX = !config.verticalOnly;
    t.showZ = !config.verticalOnly;
    t.setTranslationSnap(config.snap ? 0.25 : null);
    t.setRotationSnap(config.snap ? Math.PI / 12 : null);
    t.setScaleSnap(config.snap ? 0.1 : null);
    if (t.object !== config.object) t.attach(config.object);
    this.host.requestDraw();
  }

  /** Keeps the pivot handle its size on screen for a drawing this many pixels high. */
  update(height: number) {
    this.pivot?.update(height);
  }

  dispose() {
    this.transform?.getHelper().removeFromParent();
    this.transform?.dispose();
    this.pivot?.dispose();
    this.host.canvas.removeEventListener("pointerdown", this.onPointerDown);
    this.host.canvas.removeEventListener("pointerup", this.onPointerUp);
  }

  private transformControls(): TransformControls {
    if (this.transform) return this.transform;
    const t = new TransformControls(this.host.camera(), this.host.canvas);
    t.getRaycaster().layers.enable(LAYER_VIEW_ONLY);
    t.addEventListener("dragging-changed", (e) => this.host.setOrbit(!(e as unknown as { value: boolean }).value));
    t.addEventListener("change", () => this.host.requestDraw());
    t.addEventListener("mouseDown", () => t.object && this.scaleAtDown.copy(t.object.scale));
    t.addEventListener("objectChange", () => {
      const o = t.object;
      if (!o || !this.handle?.proportional || t.mode !== "scale") return;
      const start = this.scaleAtDown.toArray() as [number, number, number];
      o.scale.set(...proportionalScale(start, o.scale.toArray() as [number, number, number]));
    });
    t.addEventListener("mouseUp", () => t.object && this.handle?.onRelease(t.object));
    const helper = t.getHelper();
    helper.traverse((o) => o.layers.set(LAYER_VIEW_ONLY));
    this.host.scene.add(helper);
    this.transform = t;
    return t;
  }

  private pivotHandle(): PivotHandle {
    if (!this.pivot) {
      this.pivot = new PivotHandle(this.host.canvas, this.host.container, () => this.host.camera(), LAYER_VIEW_ONLY, () => this.host.requestDraw(), (dragging) => this.host.setOrbit(!dragging));
      this.host.scene.add(this.pivot.root);
    }
    return this.pivot;
  }
}
