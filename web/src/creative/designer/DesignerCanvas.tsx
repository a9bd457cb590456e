// The designer's interactive canvas: every artboard side by side on one zoomable surface,
// element objects drawn by the artboard renderer, selection, moves, rotation and text editing.
import { useEffect, useRef } from "react";
import { ActiveSelection, Canvas, Rect as FabricRect, Textbox, util, type FabricObject, type TPointerEventInfo } from "fabric";
import { buildLayerObject, canvasFill, type UrlLookup } from "../artboardRenderer";
import { holdLayers } from "../heldLayers";
import { artboardInLanguage } from "../document";
import type { DesignDocument, Transform } from "../schema";
import { dropSurface, rotatedBounds, snapRotation, type Slot, type Viewport } from "./layout";
import { snapBox, snapThreshold } from "./guides";
import type { MovedElement } from "./operations";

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
  viewport: Viewport;
  assetUrls: UrlLookup;
  selectedElementIds: readonly string[];
  editRequest: { elementId: string } | null;
  onEditRequestDone: () => void;
  onSelect: (surfaceId: string | null, elementIds: string[]) => void;
  onTransforms: (changes: ElementTransform[]) => void;
  onMoveElements: (from: string, to: string, moves: MovedElement[], copy: boolean) => void;
  onTextEdit: (surfaceId: string, elementId: string, text: string) => void;
  onViewport: (next: (v: Viewport) => Viewport) => void;
  onContextMenu: (clientX: number, clientY: number) => void;
}

type Marked = FabricObject & { elementId?: string; surfaceId?: string; elementBox?: Transform };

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

function selectObjects(canvas: Canvas, ids: readonly string[]): void {
  const wanted = (canvas.getObjects() as Marked[]).filter((o) => o.elementId && ids.includes(o.elementId) && o.selectable);
  if (wanted.length === 1) canvas.setActiveObject(wanted[0]!);
  else if (wanted.length > 1) canvas.setActiveObject(new ActiveSelection(wanted, { canvas }));
}

export function DesignerCanvas(props: DesignerCanvasProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<Canvas | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const muted = useRef(false);
  const build = useRef(0);

  useEffect(() => {
    const host = hostRef.current!;
    const element = document.createElement("canvas");
    host.appendChild(element);
    const canvas = new Canvas(element, {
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

    canvas.on("mouse:down", (event) => {
      const e = event.e as MouseEvent;
      if (e.button !== 2) return;
      const target = event.target as Marked | undefined;
      if (!target?.elementId) return;
      if (!canvas.getActiveObjects().includes(target)) canvas.setActiveObject(target);
      canvas.requestRenderAll();
      latest.current.onContextMenu(e.clientX, e.clientY);
    });

    // A dragged object keeps its off-screen layers until the pointer is released.
    let dragged: FabricObject | null = null;
    canvas.on("mouse:up", () => {
      if (!dragged) return;
      holdLayers([dragged], false);
      dragged = null;
      canvas.requestRenderAll();
    });

    canvas.on("object:moving", (event) => {
      const target = event.target as Marked;
      if (!dragged) holdLayers([(dragged = target)], true);
      if (!target.elementId || !target.surfaceId || !target.elementBox) return;
      const { slots, scale, viewport } = latest.current;
      const surface = slots.find((s) => s.id === target.surfaceId);
      if (!surface) return;
      const bounds = (o: Marked) => {
        const b = absoluteBox(o);
        return rotatedBounds({ x: b.x, y: b.y, width: o.width * b.scaleX, height: o.height * b.scaleY, rotation: b.angle });
      };
      const others = (canvas.getObjects() as Marked[]).filter((o) => o !== target && o.surfaceId === target.surfaceId && o.elementId).map(bounds);
      const snap = snapBox(bounds(target), surface, others, snapThreshold(scale, viewport.zoom));
      if (snap.dx === 0 && snap.dy === 0) return;
      target.set({ left: (target.left ?? 0) + snap.dx, top: (target.top ?? 0) + snap.dy });
      target.setCoords();
    });

    canvas.on("object:rotating", (event) => {
      if (!event.e.shiftKey) return;
      const target = event.target;
      target.rotate(snapRotation(target.angle ?? 0));
      target.setCoords();
    });

    canvas.on("object:modified", (event) => {
      const target = event.target as Marked;
      const objects = (target instanceof ActiveSelection ? target.getObjects() : [target]) as Marked[];
      const { slots, onTransforms, onMoveElements } = latest.current;
      const stays: ElementTransform[] = [];
      const leaving = new Map<string, MovedElement[]>();
      for (const object of objects) {
        if (!object.elementId || !object.surfaceId || !object.elementBox) continue;
        const box = absoluteBox(object);
        const width = object.elementBox.width * box.scaleX;
        const height = object.elementBox.height * box.scaleY;
        const to = dropSurface(rotatedBounds({ x: box.x, y: box.y, width, height, rotation: box.angle }), object.surfaceId, slots);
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

    canvas.on("text:editing:exited", (event: { target: FabricObject }) => {
      const object = event.target as Marked & Textbox;
      if (muted.current) return;
      if (object.elementId && object.surfaceId) latest.current.onTextEdit(object.surfaceId, object.elementId, object.text ?? "");
    });

    canvas.on("mouse:wheel", (info: TPointerEventInfo<WheelEvent>) => {
      const e = info.e;
      e.preventDefault();
      const rect = element.getBoundingClientRect();
      if (e.ctrlKey || e.metaKey) {
        const k = e.ctrlKey && !e.metaKey ? 0.01 : 0.0025;
        const px = e.clientX - rect.left;
        const py = e.clientY - rect.top;
        latest.current.onViewport((v) => {
          const zoom = Math.min(2.5, Math.max(0.2, v.zoom * Math.exp(-e.deltaY * k)));
          return { zoom, x: px - ((px - v.x) * zoom) / v.zoom, y: py - ((py - v.y) * zoom) / v.zoom };
        });
      } else {
        latest.current.onViewport((v) => ({ ...v, x: v.x - e.deltaX, y: v.y - e.deltaY }));
      }
    });

    const resize = new ResizeObserver(() => {
      canvas.setDimensions({ width: host.clientWidth, height: host.clientHeight });
      canvas.requestRenderAll();
    });
    resize.observe(host);
    return () => {
      resize.disconnect();
      canvasRef.current = null;
      build.current += 1;
      void canvas.dispose();
      element.remove();
    };
  }, []);

  // The view transform follows the viewport.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const k = props.scale * props.viewport.zoom;
    canvas.setViewportTransform([k, 0, 0, k, props.viewport.x, props.viewport.y]);
    canvas.requestRenderAll();
  }, [props.scale, props.viewport]);

  // Objects follow the document.
  const { document: doc, locale, slots, assetUrls, selectedElementIds } = props;
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const mine = ++build.current;
    void (async () => {
      const objects: Marked[] = [];
      for (const slot of slots) {
        const artboard = doc.artboards.find((a) => a.id === slot.id);
        if (!artboard) continue;
        const shown = artboardInLanguage(artboard, locale, doc.locale);
        const background = new FabricRect({
          left: slot.x,
          top: slot.y,
          width: artboard.width,
          height: artboard.height,
          originX: "left",
          originY: "top",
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
            const object = (await buildLayerObject(layer, assetUrls, { scale: 1 })) as Marked | null;
            if (!object) continue;
            object.set({ left: (object.left ?? 0) + slot.x, top: (object.top ?? 0) + slot.y });
            object.elementId = layer.id;
            object.surfaceId = slot.id;
            object.elementBox = layer.transform;
            object.selectable = !layer.locked && layer.type !== "effect";
            object.evented = !layer.locked && layer.type !== "effect";
            object.set({ borderColor: SELECTION_COLOUR, cornerColor: "#ffffff", cornerStrokeColor: SELECTION_COLOUR, transparentCorners: false, cornerSize: 12 });
            if (object instanceof Textbox) object.set({ lockScalingFlip: true });
            objects.push(object);
          } catch (error) {
            console.warn("Failed to render editor element", error);
          }
        }
      }
      if (mine !== build.current || canvasRef.current !== canvas) return;
      muted.current = true;
      try {
        canvas.discardActiveObject();
        canvas.remove(...canvas.getObjects());
        canvas.add(...objects);
        selectObjects(canvas, latest.current.selectedElementIds);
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
      canvas.requestRenderAll();
    })();
  }, [doc, locale, slots, assetUrls]);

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

  // The view is published on the element so overlays and tests can place things on it.
  const view = `${props.viewport.x},${props.viewport.y},${props.viewport.zoom},${props.scale}`;
  return <div ref={hostRef} className="designer-canvas" data-view={view} style={{ position: "absolute", inset: 0, background: "#eef0f5" }} />;
}
