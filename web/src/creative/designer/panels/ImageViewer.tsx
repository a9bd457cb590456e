// The full-screen image viewer of the assets panel: one picture at a time with zoom steps,
// previous and next, and the asset's actions.
import { useEffect, useRef, useState } from "react";
import { Button, useModalLayer } from "../../../kit";
import type { EditorAsset } from "./assetRules";
import { clampIndex, zoomIn, zoomOut } from "./imageViewer";

export interface ImageViewerProps {
  items: readonly EditorAsset[];
  start: number;
  actions: (asset: EditorAsset) => { label: string; danger?: boolean; run: () => void }[];
  onClose: () => void;
}

export function ImageViewer({ items, start, actions, onClose }: ImageViewerProps) {
  const [index, setIndex] = useState(start);
  const [zoom, setZoom] = useState<number | "fit">("fit");
  const dialog = useRef<HTMLDivElement>(null);
  const shown = clampIndex(index, items.length);
  useEffect(() => {
    if (shown === null) onClose();
  }, [shown, onClose]);
  useModalLayer(dialog);
  if (shown === null) return null;
  const item = items[shown]!;
  const go = (step: number) => {
    setIndex((i) => (i + step + items.length) % items.length);
    setZoom("fit");
  };
  const onKey = (e: React.KeyboardEvent) => {
    e.stopPropagation();
    if (e.key === "Escape") onClose();
    else if (e.key === "ArrowLeft" && items.length > 1) go(-1);
    else if (e.key === "ArrowRight" && items.length > 1) go(1);
    else if (e.key === "+" || e.key === "=") setZoom(zoomIn(zoom));
    else if (e.key === "-") setZoom(zoomOut(zoom));
    else if (e.key === "0") setZoom("fit");
    else return;
    e.preventDefault();
  };
  const caption = item.width && item.height ? `${item.width} × ${item.height}` : "";
  return (
    <div ref={dialog} role="dialog" aria-modal="true" aria-label={item.fileName || "Image"} tabIndex={-1} onKeyDown={onKey} style={{ position: "fixed", inset: 0, zIndex: 2000, background: "rgb(15 23 42 / 0.92)", color: "white", display: "grid", gridTemplateRows: "auto 1fr" }}>
      <header style={{ display: "flex", gap: 8, alignItems: "center", padding: 8 }}>
        <strong>{item.fileName || "Image"}</strong>
        {items.length > 1 && <span>{`${shown + 1} of ${items.length}`}</span>}
        <span>{caption}</span>
        <span style={{ flex: 1 }} />
        {actions(item).map((a) => (
          <Button key={a.label} size="sm" variant={a.danger ? "danger" : "secondary"} onClick={() => (a.run(), a.danger ? undefined : onClose())}>
            {a.label}
          </Button>
        ))}
        <Button size="sm" variant="secondary" aria-label="Zoom out" onClick={() => setZoom(zoomOut(zoom))}>
          −
        </Button>
        <Button size="sm" variant="secondary" title={zoom === "fit" ? "Actual size" : "Fit"} onClick={() => setZoom(zoom === "fit" ? 1 : "fit")}>
          {zoom === "fit" ? "Fit" : `${Math.round(zoom * 100)}%`}
        </Button>
        <Button size="sm" variant="secondary" aria-label="Zoom in" onClick={() => setZoom(zoomIn(zoom))}>
          +
        </Button>
        {items.length > 1 && (
          <>
            <Button size="sm" variant="secondary" aria-label="Previous" onClick={() => go(-1)}>
              ←
            </Button>
            <Button size="sm" variant="secondary" aria-label="Next" onClick={() => go(1)}>
              →
            </Button>
          </>
        )}
        <Button size="sm" variant="secondary" aria-label="Close" onClick={onClose}>
          Esc
        </Button>
      </header>
      <div style={{ overflow: "auto", display: "grid", placeItems: "center" }}>
        <img
          src={item.url}
          alt={item.fileName || "Image"}
          onClick={() => setZoom(zoom === "fit" ? 1 : "fit")}
          style={zoom === "fit" ? { maxWidth: "100%", maxHeight: "100%", objectFit: "contain" } : { width: (item.width ?? 0) * zoom || undefined, maxWidth: "none" }}
        />
      </div>
    </div>
  );
}
