// The "Transform" mode's handle: three arrows that move, three arcs that turn and (for objects)
// three knobs that scale, a fixed size on screen, drawn over everything with a value label while
// dragged. What a drag does to the object is worked out in pivotMath.
import {
  CylinderGeometry,
  ConeGeometry,
  Group,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  Object3D,
  OrthographicCamera,
  PerspectiveCamera,
  Plane,
  Quaternion,
  Ray,
  Raycaster,
  SphereGeometry,
  TorusGeometry,
  Vector2,
  Vector3,
  type BufferGeometry,
} from "three";
import { moveAlong, pivotPose, pivotScale, stretchAlong, turnAbout, type Axis, type PivotPart, type PivotStart } from "./pivotMath";

const SIZE_ON_SCREEN = 90;
/** Half the line width (2.5 pixels) in handle units, one unit being the handle's size on screen. */
const LINE = 1.25 / SIZE_ON_SCREEN;
const AXIS_COLOURS = ["#ff2060", "#20df80", "#2080ff"];
const ARC_RADIUS = 0.55;
const KNOB_AT = 1.22;

export interface PivotConfig {
  object: Object3D;
  space: "local" | "world";
  snap: boolean;
  proportional: boolean;
  /** Lights have no scale knobs. */
  scalable: boolean;
  onRelease(object: Object3D): void;
}

interface Drag {
  part: PivotPart;
  start: PivotStart;
  /** The axis in world space and the handle's origin at drag start. */
  direction: Vector3;
  origin: Vector3;
  /** The pointer's position along the axis (move, scale) or its direction in the turning plane. */
  from: number;
  fromVector: Vector3;
  parentWorld: Matrix4;
}

type Pickable = Mesh & { userData: { part: PivotPart; axis: Axis } };

export class PivotHandle {
  readonly root = new Group();
  private readonly hits: Pickable[] = [];
  private readonly knobs: Object3D[] = [];
  private config: PivotConfig | null = null;
  private drag: Drag | null = null;
  private readonly label = document.createElement("div");

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly host: HTMLElement,
    private readonly camera: () => PerspectiveCamera | OrthographicCamera,
    private readonly layer: number,
    private readonly changed: () => void,
    private readonly draggingChanged: (dragging: boolean) => void,
  ) {
    this.root.visible = false;
    this.root.renderOrder = 2000;
    for (const axis of [0, 1, 2] as const) this.buildAxis(axis);
    this.root.traverse((o) => o.layers.set(layer));
    Object.assign(this.label.style, {
      position: "absolute", pointerEvents: "none", display: "none", padding: "2px 6px", borderRadius: "4px",
      background: "rgba(15, 23, 42, 0.85)", color: "#ffffff", font: "600 11px/1.4 system-ui, sans-serif", whiteSpace: "nowrap", zIndex: "2",
    });
    this.label.setAttribute("data-pivot-label", "");
    host.appendChild(this.label);
    canvas.addEventListener("pointerdown", this.onDown, { capture: true });
    canvas.addEventListener("pointermove", this.onMove, { capture: true });
    canvas.addEventListener("pointerup", this.onUp, { capture: true });
  }

  private buildAxis(axis: Axis) {
    const material = new MeshBasicMaterial({ color: AXIS_COLOURS[axis], depthTest: false, depthWrite: false, transparent: true, toneMapped: false, fog: false });
    const hidden = new MeshBasicMaterial({ visible: false });
    // Geometry is made along +y and turned onto the axis.
    const onto = new Quaternion().setFromUnitVectors(new Vector3(0, 1, 0), unit(axis));
    const place = (geometry: BufferGeometry, at: number, mat: MeshBasicMaterial) => {
      const mesh = new Mesh(geometry, mat);
      mesh.quaternion.copy(onto);
      mesh.position.copy(unit(axis).multiplyScalar(at));
      mesh.renderOrder = 2000;
      return mesh;
    };
    const pick = (mesh: Mesh, part: PivotPart) => {
      Object.assign(mesh.userData, { part, axis });
      this.hits.push(mesh as Pickable);
      return mesh;
    };
    this.root.add(
      place(new CylinderGeometry(LINE, LINE, 0.85, 8), 0.55, material),
      place(new ConeGeometry(0.05, 0.16, 16), 1.05, material),
      pick(place(new CylinderGeometry(0.07, 0.07, 1.05, 8), 0.6, hidden), "move"),
    );
    const knob = place(new SphereGeometry(0.065, 16, 12), KNOB_AT, material);
    const knobHit = pick(place(new SphereGeometry(0.11, 8, 6), KNOB_AT, hidden), "scale");
    this.knobs.push(knob, knobHit);
    this.root.add(knob, knobHit);
    // A quarter arc in the plane of the two other axes, about this one.
    const arc = new Mesh(new TorusGeometry(ARC_RADIUS, LINE, 6, 32, Math.PI / 2), material);
    const arcHit = pick(new Mesh(new TorusGeometry(ARC_RADIUS, 0.06, 6, 16, Math.PI / 2), hidden), "rotate");
    // A torus lies in its xy plane about z: its x and y become the two other axes, its z this one.
    const [b, c] = [((axis + 1) % 3) as Axis, ((axis + 2) % 3) as Axis];
    const basis = new Matrix4().makeBasis(unit(b), unit(c), unit(axis));
    for (const mesh of [arc, arcHit]) {
      mesh.quaternion.setFromRotationMatrix(basis);
      mesh.renderOrder = 2000;
      this.root.add(mesh);
    }
  }

  /** Shows the handle on an object, or hides it. */
  set(config: PivotConfig | null) {
    if (this.drag && config?.object !== this.config?.object) this.endDrag();
    this.config = config;
    this.root.visible = config !== null;
    for (const knob of this.knobs) knob.visible = Boolean(config?.scalable);
  }

  /** Places the handle on its object at a fixed size on screen; called before each frame. */
  update(viewHeight: number) {
    const config = this.config;
    if (!config) return;
    const object = config.object;
    object.updateWorldMatrix(true, false);
    const position = new Vector3();
    const turn = new Quaternion();
    object.matrixWorld.decompose(position, turn, new Vector3());
    this.root.position.copy(position);
    this.root.quaternion.copy(config.space === "local" ? turn : new Quaternion());
    this.root.scale.setScalar(this.unitsPerPixel(position, viewHeight) * SIZE_ON_SCREEN);
    this.root.updateMatrixWorld(true);
  }

  private unitsPerPixel(at: Vector3, viewHeight: number): number {
    const camera = this.camera();
    const height = Math.max(1, viewHeight);
    if (camera instanceof OrthographicCamera) return (camera.top - camera.bottom) / camera.zoom / height;
    const distance = Math.max(0.001, camera.position.distanceTo(at));
    return (2 * distance * Math.tan(((camera.fov / 2) * Math.PI) / 180)) / camera.zoom / height;
  }

  private rayAt(event: PointerEvent): Raycaster {
    const rect = this.canvas.getBoundingClientRect();
    const pointer = new Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    const ray = new Raycaster();
    ray.layers.set(this.layer);
    ray.setFromCamera(pointer, this.camera());
    return ray;
  }

  private onDown = (event: PointerEvent) => {
    const config = this.config;
    if (!config || !this.root.visible || event.button !== 0) return;
    this.update(this.canvas.clientHeight);
    const hit = this.rayAt(event).intersectObjects(this.hits.filter((h) => h.visible), false)[0];
    if (!hit) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    const { part, axis } = (hit.object as Pickable).userData;
    const object = config.object;
    object.updateWorldMatrix(true, false);
    const origin = new Vector3().setFromMatrixPosition(this.root.matrixWorld);
    const direction = unit(axis).applyQuaternion(this.root.quaternion).normalize();
    const drag: Drag = {
      part,
      start: { axis, objectWorld: object.matrixWorld.clone(), handleWorld: this.root.matrixWorld.clone(), scale: object.scale.clone() },
      direction,
      origin,
      from: 0,
      fromVector: new Vector3(),
      parentWorld: object.parent ? object.parent.matrixWorld.clone() : new Matrix4(),
    };
    const ray = this.rayAt(event).ray;
    if (part === "rotate") drag.fromVector = this.inPlane(ray, drag) ?? new Vector3();
    else drag.from = alongAxis(ray, origin, direction);
    this.drag = drag;
    this.canvas.setPointerCapture?.(event.pointerId);
    this.draggingChanged(true);
  };

  private onMove = (event: PointerEvent) => {
    const drag = this.drag;
    const config = this.config;
    if (!drag || !config) return;
    event.stopImmediatePropagation();
    const ray = this.rayAt(event).ray;
    const object = config.object;
    let text: string;
    if (drag.part === "move") {
      const distance = alongAxis(ray, drag.origin, drag.direction) - drag.from;
      const pose = pivotPose(drag.start.objectWorld, moveAlong(drag.direction, distance), drag.parentWorld, "move", config.snap);
      object.position.copy(pose.position);
      text = distance.toFixed(2);
    } else if (drag.part === "rotate") {
      const now = this.inPlane(ray, drag);
      if (!now) return;
      const angle = Math.atan2(drag.fromVector.clone().cross(now).dot(drag.direction), drag.fromVector.dot(now));
      const pose = pivotPose(drag.start.objectWorld, turnAbout(drag.origin, drag.direction, angle), drag.parentWorld, "rotate", config.snap);
      object.quaternion.copy(pose.quaternion);
      object.position.copy(pose.position);
      text = `${Math.round((angle * 180) / Math.PI)}°`;
    } else {
      const factor = alongAxis(ray, drag.origin, drag.direction) / drag.from;
      const scale = pivotScale(drag.start, stretchAlong(drag.start.handleWorld, drag.start.axis, factor), config.proportional, config.snap);
      if (!scale) return;
      object.scale.copy(scale);
      text = scale.getComponent(drag.start.axis).toFixed(2);
    }
    object.updateMatrixWorld(true);
    this.showLabel(event, text);
    this.changed();
  };

  private onUp = (event: PointerEvent) => {
    if (!this.drag) return;
    event.stopImmediatePropagation();
    this.canvas.releasePointerCapture?.(event.pointerId);
    this.endDrag();
  };

  private endDrag() {
    const config = this.config;
    this.drag = null;
    this.label.style.display = "none";
    this.draggingChanged(false);
    if (config) config.onRelease(config.object);
  }

  /** The pointer's direction from the handle's origin in the plane the turned axis is normal to. */
  private inPlane(ray: Ray, drag: Drag): Vector3 | null {
    const plane = new Plane().setFromNormalAndCoplanarPoint(drag.direction, drag.origin);
    const point = ray.intersectPlane(plane, new Vector3());
    if (!point) return null;
    const v = point.sub(drag.origin);
    return v.lengthSq() > 1e-12 ? v.normalize() : null;
  }

  private showLabel(event: PointerEvent, text: string) {
    const rect = this.host.getBoundingClientRect();
    this.label.textContent = text;
    this.label.style.left = `${event.clientX - rect.left + 14}px`;
    this.label.style.top = `${event.clientY - rect.top + 14}px`;
    this.label.style.display = "block";
  }

  get dragging(): boolean {
    return this.drag !== null;
  }

  dispose() {
    this.canvas.removeEventListener("pointerdown", this.onDown, { capture: true });
    this.canvas.removeEventListener("pointermove", this.onMove, { capture: true });
    this.canvas.removeEventListener("pointerup", this.onUp, { capture: true });
    this.label.remove();
    this.root.traverse((o) => {
      if (o instanceof Mesh) {
        o.geometry.dispose();
        (o.material as MeshBasicMaterial).dispose();
      }
    });
  }
}

const unit = (axis: Axis) => new Vector3(axis === 0 ? 1 : 0, axis === 1 ? 1 : 0, axis === 2 ? 1 : 0);

/** Where along an axis line (through origin, along a unit direction) the pointer's ray passes closest. */
function alongAxis(ray: Ray, origin: Vector3, direction: Vector3): number {
  const w = ray.origin.clone().sub(origin);
  const b = ray.direction.dot(direction);
  const d = ray.direction.dot(w);
  const e = direction.dot(w);
  const denominator = 1 - b * b;
  if (Math.abs(denominator) < 1e-9) return e;
  return (e - b * d) / denominator;
}
