// The floating layers panel: the active surface's elements from top to bottom, with selection,
// visibility, lock, delete and reordering by dragging a row.
import { useRef, useState, type MouseEvent, type PointerEvent } from "react";
import type { Element, Fill } from "../../../shared/design/schema";
import { plainText } from "../../textRuns";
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
      style={{ position: "absolute", left: 8, top: 8, width: 240, maxHeight: "70%", overflowY: "auto", background: "white", border: "1px solid #cbd5e1", borderRadius: 10, padding: 8, zIndex: 5 }}
    >
      <header style={{ display: "flex", gap: 6, alignItems: "baseline" }}>
        <h2 style={{ fontSize: 13, margin: 0 }}>Layers</h2>
        <span style={{ fontSize: 12, color: "#64748b" }}>{title}</span>
      </header>
      <ul ref={list} aria-label="Layers" data-editor-keys style={{ listStyle: "none", margin: 0, padding: 0 }}>
        {rows.map((element, row) => (
          <li
            key={element.id}
            data-layer-row
            style={{
              display: "flex",
              alignItems: "center",
              gap: 6,
              padding: "3px 4px",
              borderRadius: 6,
              background: selection.includes(element.id) ? "rgba(251, 159, 33, 0.15)" : undefined,
              borderTop: insertAt === row ? "2px solid #6f52dc" : "2px solid transparent",
            }}
          >
            <span
              aria-label="Drag to reorder"
              style={{ cursor: "grab", touchAction: "none" }}
              onPointerDown={(e: PointerEvent<HTMLSpanElement>) => {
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
            </span>
            <Thumbnail element={element} assetUrl={assetUrl} />
            <button
              type="button"
              aria-pressed={selection.includes(element.id)}
              onClick={(e: MouseEvent) => select(element.id, { toggle: e.ctrlKey || e.metaKey, range: e.shiftKey })}
              style={{ flex: 1, fontSize: 12, textAlign: "left", background: "none", border: 0, padding: 0, textDecoration: element.hidden ? "line-through" : undefined, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}
            >
              {element.name}
            </button>
            <button type="button" onClick={() => onToggle(element.id, "hidden")}>
              {element.hidden ? "Show" : "Hide"}
            </button>
            <button type="button" onClick={() => onToggle(element.id, "locked")}>
              {element.locked ? "Unlock" : "Lock"}
            </button>
            <button type="button" onClick={() => onDelete(element.id)}>
              Delete
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export const LayersPanel = withStableCallbacks(LayersPanelView, ["assetUrl", "onSelect", "onToggle", "onDelete", "onMove"]);
