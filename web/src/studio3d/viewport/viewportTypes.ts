// What the viewport's parts share: the layers of what only the editor sees, and the shapes of the
// page's input, callbacks and handle settings.
import type { Object3D } from "three";
import type { SceneCamera, SceneDocument } from "../sceneDocument";

/** Seen by the viewport's own cameras (markers, handles, the backdrop), not by the contact shadow's. */
export const LAYER_VIEW_ONLY = 1;
/** What casts the floor's contact shadow: every object once its content is drawn. */
export const LAYER_CONTACT_SHADOW = 2;

export type Selection = { kind: "object"; id: string } | { kind: "floor" };

export interface ViewportCallbacks {
  onObjectReady?(id: string, group: Object3D | null): void;
  onLightReady?(id: string, group: Object3D | null): void;
  onFloorReady?(group: Object3D | null): void;
  onSelect?(selection: Selection): void;
  onCameraChange?(camera: SceneCamera): void;
  onContextLost?(): void;
  onFirstContent?(): void;
  /** A failure while drawing a frame. */
  onError?(error: unknown): void;
}

export interface HandleConfig {
  object: Object3D;
  /** "combo" is the pivot handle: move, turn and (unless `scalable` is false) scale at once. */
  mode: "combo" | "translate" | "rotate" | "scale";
  /** Whether the pivot handle offers scaling (not for lights). */
  scalable?: boolean;
  space: "local" | "world";
  snap: boolean;
  /** Scale all three axes by the ratio farthest from 1. */
  proportional: boolean;
  /** Only the vertical axis (the floor). */
  verticalOnly?: boolean;
  onRelease(object: Object3D): void;
}

export interface ViewportInput {
  document: SceneDocument;
  /** Asset identifier to URL. */
  assets: Record<string, string>;
  showLightMarkers: boolean;
  selectedLightId?: string | null;
}

export const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
