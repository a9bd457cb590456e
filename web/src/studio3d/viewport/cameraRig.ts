// The viewport's camera (perspective or orthographic, as the document says) and the orbit
// controls that move it; a finished orbit is reported as the document's new camera.
import { OrthographicCamera, PerspectiveCamera } from "three";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import type { SceneCamera } from "../sceneDocument";
import { LAYER_VIEW_ONLY } from "./viewportTypes";

export class CameraRig {
  private readonly perspective = new PerspectiveCamera(30, 1, 0.05, 1000);
  private readonly orthographic = new OrthographicCamera(-5, 5, 5, -5, -100, 200);
  camera: PerspectiveCamera | OrthographicCamera = this.perspective;
  controls: OrbitControls | null = null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    /** The controls moved the camera (redraw). */
    private readonly onMove: () => void,
    /** An orbit ended (report the camera). */
    private readonly onMoveEnd: () => void,
  ) {
    this.perspective.layers.enable(LAYER_VIEW_ONLY);
    this.orthographic.layers.enable(LAYER_VIEW_ONLY);
  }

  /** Places the camera as the document says; the screen overlay is drawn without controls. */
  apply(camera: SceneCamera, overlay: boolean) {
    if (camera.type === "perspective") {
      this.camera = this.perspective;
      this.perspective.fov = camera.fov;
      this.perspective.near = 0.05;
      this.perspective.far = 1000;
    } else {
      this.camera = this.orthographic;
      this.orthographic.zoom = camera.zoom;
      this.orthographic.near = -100;
      this.orthographic.far = 200;
    }
    this.camera.position.set(...camera.position);
    this.camera.lookAt(...camera.target);
    if (!overlay) {
      if (!this.controls || this.controls.object !== this.camera) {
        this.controls?.dispose();
        this.controls = new OrbitControls(this.camera, this.canvas);
        this.controls.enableDamping = true;
        this.controls.dampingFactor = 0.08;
        this.controls.addEventListener("change", this.onMove);
        this.controls.addEventListener("end", this.onMoveEnd);
      }
      this.controls.target.set(...camera.target);
    }
  }

  /** The document's camera moved to where the controls left it, or null without controls. */
  reported(camera: SceneCamera): SceneCamera | null {
    if (!this.controls) return null;
    const position = this.camera.position.toArray() as [number, number, number];
    const target = this.controls.target.toArray() as [number, number, number];
    return { ...camera, position, target };
  }

  /** Fits the projection to the drawing's width over height. */
  fit(aspect: number) {
    if (this.camera === this.perspective) this.perspective.aspect = aspect;
    else Object.assign(this.orthographic, { left: -5 * aspect, right: 5 * aspect, top: 5, bottom: -5 });
    this.camera.updateProjectionMatrix();
  }

  /** Steps the controls' damping; true while the camera still moves. */
  step(): boolean {
    return !!this.controls && this.controls.update();
  }

  setEnabled(enabled: boolean) {
    if (this.controls) this.controls.enabled = enabled;
  }

  dispose() {
    this.controls?.dispose();
  }
}
