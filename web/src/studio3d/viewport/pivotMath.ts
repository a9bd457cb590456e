// What a drag of the pivot handle does to the object it holds: the drag is a matrix in world
// space (a move along, a turn about or a stretch along one of the handle's axes).
import { Euler, Matrix4, Quaternion, Vector3 } from "three";

export type PivotPart = "move" | "rotate" | "scale";
export type Axis = 0 | 1 | 2;

/** What the handle remembers when a drag starts. */
export interface PivotStart {
  axis: Axis;
  /** The object's world matrix. */
  objectWorld: Matrix4;
  /** The handle's own world matrix. */
  handleWorld: Matrix4;
  /** The object's own scale. */
  scale: Vector3;
}

const MOVE_SNAP = 0.25;
const TURN_SNAP = Math.PI / 12;
const SCALE_SNAP = 0.1;
const SMALLEST_SCALE = 0.01;

const snapTo = (value: number, step: number) => Math.round(value / step) * step;

/** The object's scale after a drag of the scale part; null when the drag gives no usable factor. */
export function pivotScale(start: PivotStart, drag: Matrix4, proportional: boolean, snap: boolean): Vector3 | null {
  const delta = start.handleWorld.clone().invert().multiply(drag).multiply(start.handleWorld);
  const factor = new Vector3().setFromMatrixColumn(delta, start.axis).length();
  if (!Number.isFinite(factor) || factor <= 0) return null;
  const next = start.scale.clone();
  if (proportional) next.multiplyScalar(factor);
  else {
    const own = closestOwnAxis(start.objectWorld, new Vector3().setFromMatrixColumn(start.handleWorld, start.axis).normalize());
    next.setComponent(own, next.getComponent(own) * factor);
  }
  const [x, y, z] = next.toArray().map((v) => Math.max(SMALLEST_SCALE, snap ? snapTo(v, SCALE_SNAP) : v));
  return next.set(x!, y!, z!);
}

/** The object's own axis that lies closest to a direction (largest absolute dot product). */
function closestOwnAxis(objectWorld: Matrix4, direction: Vector3): Axis {
  let best: Axis = 0;
  let closest = -1;
  for (const axis of [0, 1, 2] as const) {
    const own = new Vector3().setFromMatrixColumn(objectWorld, axis).normalize();
    const dot = Math.abs(own.dot(direction));
    if (dot > closest) [best, closest] = [axis, dot];
  }
  return best;
}

/** Position and rotation after a move or turn: drag × the start world matrix, in the parent's space. */
export function pivotPose(objectWorld: Matrix4, drag: Matrix4, parentWorld: Matrix4, part: "move" | "rotate", snap: boolean): { position: Vector3; quaternion: Quaternion } {
  const local = parentWorld.clone().invert().multiply(drag.clone().multiply(objectWorld));
  const position = new Vector3();
  const quaternion = new Quaternion();
  local.decompose(position, quaternion, new Vector3());
  if (snap && part === "move") position.set(snapTo(position.x, MOVE_SNAP), snapTo(position.y, MOVE_SNAP), snapTo(position.z, MOVE_SNAP));
  if (snap && part === "rotate") {
    const e = new Euler().setFromQuaternion(quaternion);
    quaternion.setFromEuler(new Euler(snapTo(e.x, TURN_SNAP), snapTo(e.y, TURN_SNAP), snapTo(e.z, TURN_SNAP), e.order));
  }
  return { position, quaternion };
}

/** A drag matrix: a move along a world direction. */
export const moveAlong = (direction: Vector3, distance: number) => new Matrix4().makeTranslation(direction.clone().multiplyScalar(distance));

/** A drag matrix: a turn about a world axis through a point. */
export function turnAbout(origin: Vector3, axis: Vector3, angle: number): Matrix4 {
  const back = new Matrix4().makeTranslation(origin.clone().negate());
  return new Matrix4().makeTranslation(origin).multiply(new Matrix4().makeRotationAxis(axis.clone().normalize(), angle)).multiply(back);
}

/** A drag matrix: a stretch by a factor along one of the handle's axes, about the handle's origin. */
export function stretchAlong(handleWorld: Matrix4, axis: Axis, factor: number): Matrix4 {
  const position = new Vector3();
  const turn = new Quaternion();
  handleWorld.decompose(position, turn, new Vector3());
  const frame = new Matrix4().compose(position, turn, new Vector3(1, 1, 1));
  const stretch = new Matrix4().makeScale(axis === 0 ? factor : 1, axis === 1 ? factor : 1, axis === 2 ? factor : 1);
  return frame.clone().multiply(stretch).multiply(frame.invert());
}
