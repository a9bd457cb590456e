// The layers panel beside the canvas: the active surface's elements from top to bottom, with selection, visibility,
// lock, delete and reordering by dragging a row's grip or by the keyboard (the grip's arrows, or
// Alt+Up and Alt+Down anywhere in the row).
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import type { Element, Fill } from "../../../shared/design/schema";
import { plainText } from "../../textRuns";
import { Spoken } from "../../../kit/spoken";
import { withStableCallbacks } from "../stableCallbacks";

export interface LayersPanelProps {
  title: string;
  /** Bottom to top, as stored. */
  elements: readonly Element[];
  selection: readonly string[];
  assetUrl: (assetId: string) => string | undefined;
  onSelect: (ids: string[]) => void;
  onToggle: (elementId: string, flag: "hidden" | "locked") => void;
  onDelete: (elementId: string) => void;
  /** Moves an element to a stack index (0 = bottom). */
  onMove: (elementId: string, index: number) => void;
}

/** The selection after a click on a row (rows top to bottom). */
export function clickSelection(rows: readonly string[], selection: readonly string[], clicked: string, anchor: string | null, keys: { toggle: boolean; range: boolean }): string[] {
  if (keys.toggle) return selection.includes(clicked) ? selection.filter((id) => id !== clicked) : [...selection, clicked];
  if (keys.range) {
    const from = rows.indexOf(anchor ?? rows.find((id) => selection.includes(id)) ?? clicked);
    const to = rows.indexOf(clicked);
    const [a, b] = from <= to ? [from, to] : [to, from];
    return rows.slice(a, b + 1);
  }
  return [clicked];
}

/** The stack index (0 = bottom) a key asks to move a row's element to, or null. */
export function keyedMove(e: Pick<KeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey">, onGrip: boolean, row: number, rows: number): number | null {
  if (e.ctrlKey || e.metaKey || e.shiftKey || !(e.altKey || onGrip)) return null;
  const index = rows - 1 - row;
  if (e.key === "ArrowUp") return row > 0 ? index + 1 : null;
  if (e.key === "ArrowDown") return row < rows - 1 ? index - 1 : null;
  return null;
}

const fillCss = (fill: Fill) => (fill.kind === "solid" ? fill.color : (fill.stops[0]?.color ?? "#3478f6"));

function Thumbnail({ element, assetUrl }: { element: Element; assetUrl: LayersPanelProps["assetUrl"] }) {
  const box = { width: 28, height: 28, borderRadius: 4, flex: "none" as const, display: "grid", placeItems: "center", fontSize: 9, overflow: "hidden", background: "#f1f5f9" };
  if (element.type === "richText") return <span style={box}>{plainText(element).slice(0, 6) || "Text"}</span>;
  if (element.type === "shape") return <span style={{ ...box, background: fillCss(element.fill), borderRadius: element.shape === "ellipse" ? 14 : 4 }} />;
  const assetId = element.type === "image" ? element.assetId : element.type === "deviceFrame" ? element.screenshotAssetId : element.type === "scene3d" ? element.renderAssetId : undefined;
  const url = assetId ? assetUrl(assetId) : undefined;
  if (url) return <img src={url} alt="" style={{ ...box, objectFit: "cover" }} />;
  return <span style={box}>◇</span>;
}

function LayersPanelView({ title, elements, selection, assetUrl, onSelect, onToggle, onDelete, onMove }: LayersPanelProps) {
  const rows = [...elements].reverse();
  const ids = rows.map((e) => e.id);
  const anchor = useRef<string | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const drag = useRef<{ id: string; startY: number; pointerId: number } | null>(null);
  const [insertAt, setInsertAt] = useState<number | null>(null);
  const [moved, setMoved] = useState("");
  // The control to focus once the rows have changed: the same control of a moved row, or of the
  // row that takes a deleted row's place.
  const refocus = useRef<{ id: string; control: string } | null>(null);
  useLayoutEffect(() => {
    const wanted = refocus.current;
    if (!wanted) return;
    refocus.current = null;
    const row = list.current?.querySelector<HTMLElement>(`[data-layer-row="${CSS.escape(wanted.id)}"]`);
    row?.querySelector<HTMLElement>(`[data-layer-control="${wanted.control}"]`)?.focus();
  });
  const controlOf = (target: EventTarget) => (target instanceof HTMLElement ? (target.closest<HTMLElement>("[data-layer-control]")?.dataset.layerControl ?? "name") : "name");
  const moveByKey = (e: KeyboardEvent, element: Element, row: number) => {
    const to = keyedMove(e, controlOf(e.target) === "grip", row, rows.length);
    if (to === null) return;
    e.preventDefault();
    refocus.current = { id: element.id, control: controlOf(e.target) };
    onMove(element.id, to);
    onSelect([element.id]);
    setMoved(`${element.name} moved to position ${rows.length - to} of ${rows.length}`);
  };
  const remove = (id: string, row: number) => {
    const next = rows[row + 1] ?? rows[row - 1];
    if (next) refocus.current = { id: next.id, control: "delete" };
    onDelete(id);
  };

  const rowUnder = (clientY: number): number => {
    const items = [...(list.current?.querySelectorAll<HTMLElement>("[data-layer-row]") ?? [])];
    const index = items.findIndex((item) => clientY < item.getBoundingClientRect().bottom);
    return index < 0 ? items.length - 1 : index;
  };
  const select = (id: string, keys: { toggle: boolean; range: boolean }) => {
    onSelect(clickSelection(ids, selection, id, anchor.current, keys));
    anchor.current = id;
  };

  return (
    <section
      aria-label="Layers"
      data-own-wheel
      className="dz-panel dz-layers"
    >
      <header style={{ display: "flex", gap: 6, alignItems: "baseline" }}>
        <h2 style={{ fontSize: 13, margin: 0 }}>Layers</h2>
        <span style={{ fontSize: 12, color: "#64748b" }}>{title}</span>
      </header>
      <ul ref={list} aria-label="Layers" data-editor-keys style={{ listStyle: "none", margin: 0, padding: 0 }}>
        {rows.map((element, row) => (
          <li
            key={element.id}
            data-layer-row={element.id}
            onKeyDown={(e) => moveByKey(e, element, row)}
            className="dz-layer"
            style={{
              background: selection.includes(element.id) ? "rgba(251, 159, 33, 0.15)" : undefined,
              borderTop: insertAt === row ? "2px solid #6f52dc" : "2px solid transparent",
            }}
          >
            <button
              type="button"
              data-layer-control="grip"
              aria-label={`Reorder ${element.name}`}
              aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown"
              title="Drag to reorder. Use arrow keys to move."
              className="dz-layer-grip"
              onPointerDown={(e: PointerEvent<HTMLButtonElement>) => {
                e.currentTarget.setPointerCapture?.(e.pointerId);
                drag.current = { id: element.id, startY: e.clientY, pointerId: e.pointerId };
              }}
              onPointerMove={(e) => {
                const d = drag.current;
                if (!d || Math.abs(e.clientY - d.startY) <= 4) return;
                setInsertAt(rowUnder(e.clientY));
              }}
              onPointerUp={() => {
                const d = drag.current;
                drag.current = null;
                if (d && insertAt !== null) {
                  onMove(d.id, rows.length - 1 - insertAt);
                  onSelect([d.id]);
                }
                setInsertAt(null);
              }}
              onPointerCancel={() => {
                drag.current = null;
                setInsertAt(null);
              }}
            >
              ⠿
            </button>
            <Thumbnail element={element} assetUrl={assetUrl} />
            <button
              type="button"
              data-layer-control="name"
              aria-pressed={selection.includes(element.id)}
              onClick={(e: MouseEvent) => select(element.id, { toggle: e.ctrlKey || e.metaKey, range: e.shiftKey })}
              className="dz-layer-name"
              title={element.name}
              style={element.hidden ? { textDecoration: "line-through" } : undefined}
            >
              {element.name}
            </button>
            <span className="dz-layer-actions">
              <button type="button" data-layer-control="hidden" onClick={() => onToggle(element.id, "hidden")}>
                {element.hidden ? "Show" : "Hide"}
                <Spoken>{element.name}</Spoken>
              </button>
              <button type="button" data-layer-control="locked" onClick={() => onToggle(element.id, "locked")}>
                {element.locked ? "Unlock" : "Lock"}
                <Spoken>{element.name}</Spoken>
              </button>
              <button type="button" data-layer-control="delete" onClick={() => remove(element.id, row)}>
                Delete
                <Spoken>{element.name}</Spoken>
              </button>
            </span>
          </li>
        ))}
      </ul>
      <p className="u-sr-only" role="status">
        {moved}
      </p>
    </section>
  );
}

export const LayersPanel = withStableCallbacks(LayersPanelView, ["assetUrl", "onSelect", "onToggle", "onDelete", "onMove"]);
