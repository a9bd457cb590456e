// The designer's interactive canvas: every artboard side by side on one zoomable surface,
// element objects drawn by the artboard renderer, selection, moves, rotation and text editing.
import { useEffect, useRef, type ReactNode } from "react";
import { ActiveSelection, Line, Rect as FabricRect, Textbox, util, type FabricObject } from "fabric";
import { buildLayerObject, canvasFill, type UrlLookup } from "../artboardRenderer";
import { holdLayers } from "../heldLayers";
import { artboardInLanguage, layerInLanguage } from "../document";
import { cropFor, fullPictureBox, type Box, type Crop } from "../fills";
import type { DesignDocument, Element, Transform } from "../../shared/design/schema";
import { dropSurface, rotatedBounds, snapRotation, type Slot, type Viewport } from "./layout";
import { poseSurface, restSurface } from "./canvasPose";
import type { AnimationClock } from "./animation";
import { movesByCss, relativeTransform, wheelZoomFactor, zoomAbout, type ViewportStore } from "./viewportStore";
import { snapBox, snapThreshold } from "./guides";
import type { MovedElement } from "./operations";
import { SurfaceCanvas } from "./surfaceCanvas";
import "./designerColumns.css";

const SELECTION_COLOUR = "#fb9f21";

export interface ElementTransform {
  surfaceId: string;
  elementId: string;
  transform: Transform;
}

export interface DesignerCanvasProps {
  document: DesignDocument;
  locale: string;
  slots: Slot[];
  scale: number;
  viewportStore: ViewportStore;
  /** Surface corner radius in design pixels. */
  cornerRadius: number;
  /** Drawn under the canvas (artboard plates) and over it (veils, guides). */
  underlay?: ReactNode;
  overlay?: ReactNode;
  /** The installer window's icons over the first artboard. */
  installerPreview?: ReactNode;
  /** Space is held: a left-button drag pans. */
  panning: boolean;
  assetUrls: UrlLookup;
  selectedElementIds: readonly string[];
  editRequest: { elementId: string } | null;
  onEditRequestDone: () => void;
  onSelect: (surfaceId: string | null, elementIds: string[]) => void;
  onTransforms: (changes: ElementTransform[]) => void;
  onMoveElements: (from: string, to: string, moves: MovedElement[], copy: boolean) => void;
  onTextEdit: (surfaceId: string, elementId: string, text: string) => void;
  /** The selected characters of the text open for typing (ordered, code points). */
  onTextSelection: (selection: { elementId: string; start: number; end: number } | null) => void;
  /** The text being typed, shown by the inspector until editing ends (null then). */
  onTextDraft: (elementId: string, text: string | null) => void;
  /** A wheel, pinch or pan moved the view (the workspace stops fitting it). */
  onManualView: () => void;
  onContextMenu: (clientX: number, clientY: number) => void;
  onActivateSurface: (surfaceId: string) => void;
  /** The surface a dragged element is about to land on when that is not its own (null when none). */
  onDropTarget?: (surfaceId: string | null) => void;
  /** The element being cropped (croppable and unlocked), or null. */
  cropElementId: string | null;
  onCrop: (change: { surfaceId: string; elementId: string; transform: Transform; crop: Crop }) => void;
  onRequestCrop: (elementId: string) => void;
  /** The animation clock: a playing or paused moment poses that artboard's layers. */
  motionClock: AnimationClock | null;
}

const CROPPABLE = new Set<Element["type"]>(["image", "video", "shape", "deviceFrame", "scene3d"]);
const NO_CROP: Crop = { top: 0, right: 0, bottom: 0, left: 0 };

type Marked = FabricObject & { elementId?: string; surfaceId?: string; elementBox?: Transform; cropFull?: Box; isGuide?: boolean; unclipped?: boolean };

/** A multi-selection can be turned but not resized. */
const ROTATION_ONLY = { tl: false, tr: false, bl: false, br: false, ml: false, mr: false, mt: false, mb: false, mtr: true };

/** The axis-aligned bounds of an element object's box (element size times its scale, turned). */
function elementBounds(object: Marked & { elementBox: Transform }) {
  const box = absoluteBox(object);
  return rotatedBounds({ x: box.x, y: box.y, width: object.elementBox.width * box.scaleX, height: object.elementBox.height * box.scaleY, rotation: box.angle });
}

/** The frame's box in canvas units: top-left corner, scaled size, angle. */
function frameBox(object: Marked): Box {
  const b = absoluteBox(object);
  return { x: b.x, y: b.y, width: object.width * b.scaleX, height: object.height * b.scaleY, rotation: b.angle };
}

/** An object's rotated top-left corner, size and angle in canvas units. */
function absoluteBox(object: Marked): { x: number; y: number; scaleX: number; scaleY: number; angle: number } {
  const d = util.qrDecompose(object.calcTransformMatrix());
  const w = object.width * d.scaleX;
  const h = object.height * d.scaleY;
  const rad = (d.angle * Math.PI) / 180;
  const [cos, sin] = [Math.cos(rad), Math.sin(rad)];
  return {
    x: d.translateX - (w / 2) * cos + (h / 2) * sin,
    y: d.translateY - (w / 2) * sin - (h / 2) * cos,
    scaleX: d.scaleX,
    scaleY: d.scaleY,
    angle: ((d.angle % 360) + 360) % 360,
  };
}

function selectObjects(canvas: SurfaceCanvas, ids: readonly string[]): void {
  const wanted = (canvas.getObjects() as Marked[]).filter((o) => o.elementId && ids.includes(o.elementId) && o.selectable);
  if (wanted.length === 1) canvas.setActiveObject(wanted[0]!);
  else if (wanted.length > 1) canvas.setActiveObject(new ActiveSelection(wanted, { canvas }));
  showControls(canvas);
}

function showControls(canvas: SurfaceCanvas): void {
  const active = canvas.getActiveObject();
  if (active instanceof ActiveSelection) active.setControlsVisibility(ROTATION_ONLY);
}

export function DesignerCanvas(props: DesignerCanvasProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<SurfaceCanvas | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const muted = useRef(false);
  const build = useRef(0);
  const gridRef = useRef<HTMLDivElement>(null);
  const reapplyView = useRef<() => void>(() => {});
  const applyPose = useRef<() => void>(() => {});

  useEffect(() => {
    const host = hostRef.current!;
    const element = document.createElement("canvas");
    host.appendChild(element);
    const clearGuides = () => {
      const guides = (canvas.getObjects() as Marked[]).filter((o) => o.isGuide);
      if (guides.length > 0) canvas.remove(...guides);
    };
    const canvas = new SurfaceCanvas(element, {
      width: host.clientWidth || 800,
      height: host.clientHeight || 600,
      preserveObjectStacking: true,
      selectionColor: "rgba(251, 159, 33, 0.12)",
      selectionBorderColor: SELECTION_COLOUR,
      imageSmoothingEnabled: true,
      fireRightClick: true,
      stopContextMenu: true,
    });
    canvasRef.current = canvas;

    const reportSelection = () => {
      showControls(canvas);
      if (muted.current) return;
      const selected = canvas.getActiveObjects() as Marked[];
      const ids = selected.filter((o) => o.elementId && o.surfaceId);
      const counts = new Map<string, number>();
      for (const o of ids) counts.set(o.surfaceId!, (counts.get(o.surfaceId!) ?? 0) + 1);
      let surface: string | null = null;
      for (const [id, n] of counts) if (surface === null || n > counts.get(surface)!) surface = id;
      latest.current.onSelect(surface, ids.map((o) => o.elementId!));
    };
    canvas.on("selection:created", reportSelection);
    canvas.on("selection:updated", reportSelection);
    canvas.on("selection:cleared", reportSelection);

    canvas.on("mouse:dblclick", (event) => {
      const target = event.target as Marked | undefined;
      if (target?.elementId && !target.cropFull) latest.current.onRequestCrop(target.elementId);
    });

    canvas.on("mouse:down", (event) => {
      const e = event.e as MouseEvent;
      if (latest.current.motionClock?.state?.playing) latest.current.motionClock.pause();
      const target = event.target as Marked | undefined;
      if (e.button === 0) {
        // The pressed element's surface, else the surface under the pointer (the shelf outside the slots).
        const { slots, onActivateSurface } = latest.current;
        const p = event.scenePoint;
        const under = target?.surfaceId ?? slots.find((s) => p.x >= s.x && p.x <= s.x + s.width && p.y >= s.y && p.y <= s.y + s.height)?.id ?? "shelf";
        onActivateSurface(under);
        return;
      }
      if (e.button !== 2) return;
      // An element, or the multi-selection itself.
      if (!target?.elementId && !(target instanceof ActiveSelection)) return;
      if (!(target instanceof ActiveSelection) && !canvas.getActiveObjects().includes(target)) canvas.setActiveObject(target);
      canvas.requestRenderAll();
      latest.current.onContextMenu(e.clientX, e.clientY);
    });

    // A dragged object keeps its off-screen layers until the pointer is released.
    let dragged: FabricObject | null = null;
    // The surface reported as the drop target of the element being dragged.
    let dropTarget: string | null = null;
    const reportDropTarget = (id: string | null) => {
      if (id === dropTarget) return;
      dropTarget = id;
      latest.current.onDropTarget?.(id);
    };
    /** Objects that would leave their surface are drawn unclipped; the first one's new surface is reported. */
    const markLeaving = (target: Marked) => {
      const objects = (target instanceof ActiveSelection ? target.getObjects() : [target]) as Marked[];
      let first: string | null = null;
      for (const object of objects) {
        if (!object.elementId || !object.surfaceId || !object.elementBox) continue;
        const to = dropSurface(elementBounds(object as Marked & { elementBox: Transform }), object.surfaceId, latest.current.slots);
        object.unclipped = to !== object.surfaceId;
        if (object.unclipped && first === null) first = to;
      }
      reportDropTarget(first);
    };
    canvas.on("mouse:up", () => {
      reportDropTarget(null);
      if (!dragged) return;
      holdLayers([dragged], false);
      dragged = null;
      canvas.requestRenderAll();
    });

    canvas.on("object:moving", (event) => {
      const target = event.target as Marked;
      if (target.cropFull) {
        // A crop frame stays inside its full picture.
        const box = frameBox(target);
        const { visible } = cropFor(target.cropFull, box);
        target.set({ left: (target.left ?? 0) + visible.x - box.x, top: (target.top ?? 0) + visible.y - box.y });
        target.setCoords();
        return;
      }
      if (!dragged) holdLayers([(dragged = target)], true);
      markLeaving(target);
      if (!target.elementId || !target.surfaceId || !target.elementBox) return;
      const { slots, scale, viewportStore } = latest.current;
      clearGuides();
      const surface = slots.find((s) => s.id === target.surfaceId);
      if (!surface) return;
      const bounds = (o: Marked) => {
        const b = absoluteBox(o);
        return rotatedBounds({ x: b.x, y: b.y, width: o.width * b.scaleX, height: o.height * b.scaleY, rotation: b.angle });
      };
      // Boxes of this surface, and of the other artboards shifted onto this one.
      const others = (canvas.getObjects() as Marked[])
        .filter((o) => o !== target && o.elementId && !o.cropFull && o.surfaceId && o.surfaceId !== "shelf")
        .flatMap((o) => {
          const from = slots.find((s) => s.id === o.surfaceId);
          if (!from) return [];
          const b = bounds(o);
          return [{ ...b, x: b.x - from.x + surface.x, y: b.y - from.y + surface.y, ...(from.id !== surface.id ? { source: from } : {}) }];
        });
      const snap = snapBox(bounds(target), surface, others, snapThreshold(scale, viewportStore.value.zoom));
      if (snap.dx === 0 && snap.dy === 0 && snap.guideX === null && snap.guideY === null) return;
      target.set({ left: (target.left ?? 0) + snap.dx, top: (target.top ?? 0) + snap.dy });
      target.setCoords();
      const width = 2 / Math.max(scale * viewportStore.value.zoom, 0.05);
      const guide = (points: [number, number, number, number]) => {
        const line = new Line(points, { stroke: "#6f52dc", strokeWidth: width, selectable: false, evented: false, excludeFromExport: true }) as Marked & Line;
        line.isGuide = true;
        canvas.add(line);
      };
      if (snap.guideX !== null) guide([snap.guideX, surface.y, snap.guideX, surface.y + surface.height]);
      if (snap.guideY !== null) guide([surface.x, snap.guideY, surface.x + surface.width, snap.guideY]);
      // The same line on the artboard the candidate came from.
      const { sourceX: fromX, sourceY: fromY } = snap;
      if (snap.guideX !== null && fromX) guide([snap.guideX - surface.x + fromX.x, fromX.y, snap.guideX - surface.x + fromX.x, fromX.y + fromX.height]);
      if (snap.guideY !== null && fromY) guide([fromY.x, snap.guideY - surface.y + fromY.y, fromY.x + fromY.width, snap.guideY - surface.y + fromY.y]);
    });

    canvas.on("object:rotating", (event) => {
      if (!event.e.shiftKey) return;
      const target = event.target;
      target.rotate(snapRotation(target.angle ?? 0));
      target.setCoords();
    });

    canvas.on("mouse:up", () => clearGuides());

    canvas.on("object:modified", (event) => {
      clearGuides();
      reportDropTarget(null);
      const target = event.target as Marked;
      if (target.cropFull && target.elementId && target.surfaceId) {
        const origin = latest.current.slots.find((s) => s.id === target.surfaceId) ?? { x: 0, y: 0 };
        const { crop, visible } = cropFor(target.cropFull, frameBox(target));
        latest.current.onCrop({
          surfaceId: target.surfaceId,
          elementId: target.elementId,
          crop,
          transform: { x: visible.x - origin.x, y: visible.y - origin.y, width: visible.width, height: visible.height, rotation: visible.rotation, opacity: target.elementBox?.opacity ?? 1 },
        });
        return;
      }
      const objects = (target instanceof ActiveSelection ? target.getObjects() : [target]) as Marked[];
      const { slots, onTransforms, onMoveElements } = latest.current;
      const stays: ElementTransform[] = [];
      const leaving = new Map<string, MovedElement[]>();
      for (const object of objects) {
        if (!object.elementId || !object.surfaceId || !object.elementBox) continue;
        const box = absoluteBox(object);
        const width = object.elementBox.width * box.scaleX;
        const height = object.elementBox.height * box.scaleY;
        const to = dropSurface(elementBounds(object as Marked & { elementBox: Transform }), object.surfaceId, slots);
        if (to !== object.surfaceId) {
          const key = `${object.surfaceId}\n${to}`;
          leaving.set(key, [...(leaving.get(key) ?? []), { elementId: object.elementId, scene: { x: box.x, y: box.y } }]);
          continue;
        }
        const origin = slots.find((s) => s.id === object.surfaceId) ?? { x: 0, y: 0 };
        stays.push({
          surfaceId: object.surfaceId,
          elementId: object.elementId,
          transform: { x: box.x - origin.x, y: box.y - origin.y, width, height, rotation: box.angle, opacity: object.opacity ?? 1 },
        });
      }
      const copy = Boolean((event.e as MouseEvent | undefined)?.altKey);
      if (stays.length > 0) onTransforms(stays);
      for (const [key, moves] of leaving) {
        const [from, to] = key.split("\n") as [string, string];
        onMoveElements(from, to, moves, copy);
      }
    });

    // Fabric counts graphemes; the document counts code points.
    const codePoints = (object: Textbox, index: number) => object._text.slice(0, index).reduce((n, g) => n + [...g].length, 0);
    canvas.on("text:selection:changed", (event: { target: FabricObject }) => {
      const object = event.target as Marked & Textbox;
      if (muted.current || !object.elementId) return;
      const [a, b] = [object.selectionStart ?? 0, object.selectionEnd ?? 0].map((i) => codePoints(object, i)) as [number, number];
      latest.current.onTextSelection({ elementId: object.elementId, start: Math.min(a, b), end: Math.max(a, b) });
    });
    canvas.on("text:changed", (event: { target: FabricObject }) => {
      const object = event.target as Marked & Textbox;
      if (!muted.current && object.elementId) latest.current.onTextDraft(object.elementId, object.text ?? "");
    });

    // Fabric types into a hidden text area of its own; it is named so a screen reader says what it edits.
    canvas.on("text:editing:entered", (event: { target: FabricObject }) => {
      const area = (event.target as Textbox).hiddenTextarea;
      if (area) area.setAttribute("aria-label", "Text on the canvas");
    });

    canvas.on("text:editing:exited", (event: { target: FabricObject }) => {
      const object = event.target as Marked & Textbox;
      if (muted.current) return;
      if (object.elementId) latest.current.onTextDraft(object.elementId, null);
      if (object.elementId && object.surfaceId) latest.current.onTextEdit(object.surfaceId, object.elementId, object.text ?? "");
      // Typing ended from the keyboard (Escape) takes the hidden field, and the focus, away: the
      // canvas holds it, so the designer's keys keep working on the selection.
      requestAnimationFrame(() => {
        const active = document.activeElement;
        if (!active || active === document.body || !active.isConnected) host.focus({ preventScroll: true });
      });
    });

    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const { viewportStore, onManualView } = latest.current;
      onManualView();
      const rect = host.getBoundingClientRect();
      if (e.ctrlKey || e.metaKey) {
        const factor = wheelZoomFactor(e.deltaY, e.ctrlKey, e.metaKey);
        viewportStore.move((v) => zoomAbout(v, factor, e.clientX - rect.left, e.clientY - rect.top));
      } else {
        viewportStore.move((v) => ({ ...v, x: v.x - e.deltaX, y: v.y - e.deltaY }));
      }
    };
    host.addEventListener("wheel", onWheel, { passive: false });

    // Middle-button drags, and left-button drags while Space is held, pan the view; the canvas
    // never sees those presses.
    let pan: { pointerId: number; x: number; y: number } | null = null;
    const onPanDown = (e: PointerEvent) => {
      if (e.button !== 1 && !(e.button === 0 && latest.current.panning)) return;
      e.preventDefault();
      e.stopPropagation();
      host.setPointerCapture?.(e.pointerId);
      pan = { pointerId: e.pointerId, x: e.clientX, y: e.clientY };
      host.style.cursor = "grabbing";
      latest.current.onManualView();
    };
    const onPanMove = (e: PointerEvent) => {
      if (!pan || e.pointerId !== pan.pointerId) return;
      e.stopPropagation();
      const [dx, dy] = [e.clientX - pan.x, e.clientY - pan.y];
      pan = { ...pan, x: e.clientX, y: e.clientY };
      latest.current.viewportStore.move((v) => ({ ...v, x: v.x + dx, y: v.y + dy }));
    };
    const onPanEnd = (e: PointerEvent) => {
      if (!pan || e.pointerId !== pan.pointerId) return;
      e.stopPropagation();
      pan = null;
      host.style.cursor = latest.current.panning ? "grab" : "";
      latest.current.viewportStore.settle();
    };
    const stopMouse = (e: MouseEvent) => {
      if (pan || e.button === 1 || (e.button === 0 && latest.current.panning)) e.stopPropagation();
    };
    host.addEventListener("pointerdown", onPanDown, { capture: true });
    host.addEventListener("pointermove", onPanMove, { capture: true });
    host.addEventListener("pointerup", onPanEnd, { capture: true });
    host.addEventListener("pointercancel", onPanEnd, { capture: true });
    host.addEventListener("mousedown", stopMouse, { capture: true });

    // The view follows the viewport store: a full render, or while a slow canvas is moving, a CSS
    // transform of the last render.
    let rendered: Viewport | null = null;
    let lastRender: { duration: number; endedAt: number } | null = null;
    const applyView = (v: Viewport, moving: boolean) => {
      const wrapper = canvas.wrapperEl;
      const scale = latest.current.scale;
      host.dataset.view = `${v.x},${v.y},${v.zoom},${scale}`;
      const grid = gridRef.current;
      if (grid) {
        grid.style.backgroundSize = `${20 * v.zoom}px ${20 * v.zoom}px`;
        grid.style.backgroundPosition = `${v.x}px ${v.y}px`;
      }
      if (rendered && movesByCss(moving, lastRender, performance.now())) {
        wrapper.style.transformOrigin = "0 0";
        wrapper.style.transform = relativeTransform(rendered, v);
        return;
      }
      const k = scale * v.zoom;
      const started = performance.now();
      canvas.setViewportTransform([k, 0, 0, k, v.x, v.y]);
      canvas.renderAll();
      const endedAt = performance.now();
      lastRender = { duration: endedAt - started, endedAt };
      rendered = v;
      wrapper.style.transform = "";
    };
    reapplyView.current = () => applyView(latest.current.viewportStore.value, latest.current.viewportStore.moving);

    // The clock poses its artboard; while it plays nothing can be picked, and a pause gives the
    // selection back.
    let posed: string | null = null;
    let heldSelection: string[] | null = null;
    applyPose.current = () => {
      const { motionClock, document: doc, slots } = latest.current;
      const state = motionClock?.state ?? null;
      if (posed && posed !== state?.surfaceId) {
        restSurface(canvas.getObjects(), posed);
        posed = null;
      }
      const artboard = state && doc.artboards.find((a) => a.id === state.surfaceId);
      const slot = state && slots.find((s) => s.id === state.surfaceId);
      if (state && artboard && slot) {
        poseSurface(canvas.getObjects(), artboardInLanguage(artboard, latest.current.locale, doc.locale), slot, state.time);
        posed = state.surfaceId;
      }
      const playing = Boolean(state?.playing);
      if (playing && heldSelection === null) {
        heldSelection = (canvas.getActiveObjects() as Marked[]).flatMap((o) => (o.elementId ? [o.elementId] : []));
        muted.current = true;
        canvas.discardActiveObject();
        muted.current = false;
      } else if (!playing && heldSelection !== null) {
        muted.current = true;
        selectObjects(canvas, heldSelection);
        muted.current = false;
        heldSelection = null;
      }
      canvas.skipTargetFind = playing || latest.current.panning;
      canvas.selection = !playing && !latest.current.panning;
      canvas.requestRenderAll();
    };
    const unsubscribe = latest.current.viewportStore.subscribe(applyView);
    reapplyView.current();

    const resize = new ResizeObserver(() => {
      canvas.setDimensions({ width: host.clientWidth, height: host.clientHeight });
      canvas.requestRenderAll();
    });
    resize.observe(host);
    return () => {
      unsubscribe();
      host.removeEventListener("wheel", onWheel);
      host.removeEventListener("pointerdown", onPanDown, { capture: true });
      host.removeEventListener("pointermove", onPanMove, { capture: true });
      host.removeEventListener("pointerup", onPanEnd, { capture: true });
      host.removeEventListener("pointercancel", onPanEnd, { capture: true });
      host.removeEventListener("mousedown", stopMouse, { capture: true });
      resize.disconnect();
      canvasRef.current = null;
      build.current += 1;
      void canvas.dispose();
      element.remove();
    };
  }, []);

  const clock = props.motionClock;
  useEffect(() => {
    if (!clock) return;
    applyPose.current();
    return clock.subscribe(() => applyPose.current());
  }, [clock]);

  // A new base scale redraws the view; Space shows the grab cursor.
  useEffect(() => reapplyView.current(), [props.scale]);
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    canvas.defaultCursor = props.panning ? "grab" : "default";
    canvas.hoverCursor = props.panning ? "grab" : "move";
    applyPose.current();
    if (hostRef.current) hostRef.current.style.cursor = props.panning ? "grab" : "";
  }, [props.panning]);

  // Objects follow the document.
  const { document: doc, locale, slots, assetUrls, selectedElementIds, cornerRadius, cropElementId } = props;
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const mine = ++build.current;
    void (async () => {
      const objects: Marked[] = [];
      const surfaces = [...slots.map((slot) => ({ slot, artboard: doc.artboards.find((a) => a.id === slot.id) })), { slot: { id: "shelf", x: 0, y: 0 }, artboard: undefined }];
      // A build that a newer one replaced stops at its next layer instead of drawing them all.
      const superseded = () => mine !== build.current || canvasRef.current !== canvas;
      const addLayer = async (layer: Element, surfaceId: string, origin: { x: number; y: number }) => {
        if (superseded()) return;
        const object = (await buildLayerObject(layer, assetUrls, { scale: 1 })) as Marked | null;
        if (!object) return;
        object.set({ left: (object.left ?? 0) + origin.x, top: (object.top ?? 0) + origin.y });
        object.elementId = layer.id;
        object.surfaceId = surfaceId;
        object.elementBox = layer.transform;
        const cropping = layer.id === cropElementId && CROPPABLE.has(layer.type) && !layer.locked;
        object.selectable = !layer.locked && layer.type !== "effect" && !cropping;
        object.evented = object.selectable;
        object.set({ borderColor: SELECTION_COLOUR, cornerColor: "#ffffff", cornerStrokeColor: SELECTION_COLOUR, transparentCorners: false, cornerSize: 12 });
        if (object instanceof Textbox) object.set({ lockScalingFlip: true });
        objects.push(object);
        if (cropping) objects.push(...(await cropObjects(layer, surfaceId, origin)));
      };
      // The full picture, dimmed, under a frame over its visible part.
      const cropObjects = async (layer: Element, surfaceId: string, origin: { x: number; y: number }): Promise<Marked[]> => {
        const crop = "crop" in layer && layer.crop ? layer.crop : NO_CROP;
        const full = fullPictureBox(layer.transform, crop);
        const whole = { ...layer, transform: { ...layer.transform, ...full, opacity: 0.35 } } as Element & { crop?: Crop };
        delete whole.crop;
        const picture = (await buildLayerObject(whole, assetUrls, { scale: 1 })) as Marked | null;
        const made: Marked[] = [];
        if (picture) {
          picture.set({ left: (picture.left ?? 0) + origin.x, top: (picture.top ?? 0) + origin.y, selectable: false, evented: false });
          picture.surfaceId = surfaceId;
          made.push(picture);
        }
        const frame = new FabricRect({
          left: origin.x + layer.transform.x,
          top: origin.y + layer.transform.y,
          width: layer.transform.width,
          height: layer.transform.height,
          angle: layer.transform.rotation,
          originX: "left",
          originY: "top",
          fill: "transparent",
          stroke: SELECTION_COLOUR,
          strokeWidth: 0,
          borderColor: SELECTION_COLOUR,
          cornerColor: "#ffffff",
          cornerStrokeColor: SELECTION_COLOUR,
          transparentCorners: false,
          cornerSize: 12,
          lockScalingFlip: true,
        }) as Marked;
        frame.setControlVisible("mtr", false);
        frame.elementId = layer.id;
        frame.surfaceId = surfaceId;
        frame.elementBox = layer.transform;
        frame.cropFull = { ...full, x: full.x + origin.x, y: full.y + origin.y };
        made.push(frame);
        return made;
      };
      for (const { slot, artboard } of surfaces) {
        if (!artboard) {
          for (const layer of doc.shelf.elements.map((e) => layerInLanguage(e, locale, doc.locale))) {
            if (layer.hidden) continue;
            try {
              await addLayer(layer, slot.id, slot);
            } catch (error) {
              console.warn("Failed to render editor element", error);
            }
          }
          continue;
        }
        const shown = artboardInLanguage(artboard, locale, doc.locale);
        const background = new FabricRect({
          left: slot.x,
          top: slot.y,
          width: artboard.width,
          height: artboard.height,
          originX: "left",
          originY: "top",
          rx: cornerRadius,
          ry: cornerRadius,
          strokeWidth: 0,
          selectable: false,
          evented: false,
          fill: canvasFill(artboard.background, artboard.width, artboard.height) as never,
        });
        if (typeof background.fill !== "string") background.fill = canvasFill(artboard.background, artboard.width, artboard.height) as never;
        objects.push(background);
        for (const layer of shown.elements) {
          if (layer.hidden) continue;
          try {
            await addLayer(layer, slot.id, slot);
          } catch (error) {
            console.warn("Failed to render editor element", error);
          }
        }
      }
      if (superseded()) return;
      muted.current = true;
      try {
        canvas.discardActiveObject();
        canvas.remove(...canvas.getObjects());
        canvas.surfaces = new Map(slots.map((slot) => [slot.id, { x: slot.x, y: slot.y, width: slot.width, height: slot.height, radius: cornerRadius }]));
        canvas.add(...objects);
        canvas.uniformScaling = cropElementId === null;
        const frame = cropElementId ? objects.find((o) => o.cropFull) : undefined;
        if (frame) canvas.setActiveObject(frame);
        else selectObjects(canvas, latest.current.selectedElementIds);
        const request = latest.current.editRequest;
        const editing = request && objects.find((o) => o.elementId === request.elementId);
        if (editing instanceof Textbox) {
          canvas.setActiveObject(editing);
          editing.enterEditing();
          editing.selectAll();
          latest.current.onEditRequestDone();
        }
      } finally {
        muted.current = false;
      }
      applyPose.current();
      canvas.requestRenderAll();
    })();
  }, [doc, locale, slots, assetUrls, cornerRadius, cropElementId]);

  // The selection follows the workspace's when it differs from the canvas's own.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const current = (canvas.getActiveObjects() as Marked[]).map((o) => o.elementId).filter(Boolean);
    if (current.length === selectedElementIds.length && current.every((id) => selectedElementIds.includes(id!))) return;
    muted.current = true;
    try {
      canvas.discardActiveObject();
      selectObjects(canvas, selectedElementIds);
    } finally {
      muted.current = false;
    }
    canvas.requestRenderAll();
  }, [selectedElementIds]);

  // The live view is published on the element (data-view: x, y, zoom, base scale) so tests can
  // aim at design points.
  return (
    <>
      <div ref={gridRef} aria-hidden="true" className="dz-backdrop" style={{ position: "absolute", inset: 0 }} />
      {props.underlay}
      <div ref={hostRef} className="designer-canvas" role="group" aria-label="Canvas" tabIndex={-1} style={{ position: "absolute", inset: 0 }} />
      {props.overlay}
      {props.installerPreview}
    </>
  );
}
