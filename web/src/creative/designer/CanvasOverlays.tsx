// Layers around the canvas, placed from the settled viewport and carried along by a CSS transform
// while the view moves: the artboard plates under the canvas, and over it the veils of skipped
// artboards and the Apple art safe area.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { client } from "../../native/client";
import type { Artboard } from "../../shared/design/schema";
import type { Rect, Slot, Viewport } from "./layout";
import { relativeTransform, type ViewportStore } from "./viewportStore";

/** Keeps a layer aligned with the live view while it moves away from the settled one. */
function useFollowView(store: ViewportStore, settled: Viewport) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const layer = ref.current;
    if (!layer) return;
    layer.style.transform = "";
    return store.subscribe((v, moving) => {
      layer.style.transform = moving ? relativeTransform(settled, v) : "";
    });
  }, [store, settled]);
  return ref;
}

const layerStyle = { position: "absolute", inset: 0, pointerEvents: "none", transformOrigin: "0 0" } as const;

function place(rect: Rect, viewport: Viewport, scale: number) {
  const k = scale * viewport.zoom;
  return { left: viewport.x + rect.x * k, top: viewport.y + rect.y * k, width: rect.width * k, height: rect.height * k };
}

export interface PlatesProps {
  slots: readonly Slot[];
  viewport: Viewport;
  scale: number;
  store: ViewportStore;
  /** Corner radius in design pixels. */
  radius: number;
  activeId: string | null;
  dropTargetId: string | null;
}

/** White plates with a shadow under each artboard; the active one and a drop target are ringed. */
export function ArtboardPlates({ slots, viewport, scale, store, radius, activeId, dropTargetId }: PlatesProps) {
  const ref = useFollowView(store, viewport);
  const k = scale * viewport.zoom;
  const z = viewport.zoom;
  return (
    <div ref={ref} aria-hidden="true" style={layerStyle}>
      {slots.map((slot) => {
        const ring =
          slot.id === dropTargetId
            ? "0 0 0 4px rgb(138 111 240 / 0.45)"
            : slot.id === activeId
              ? "0 0 0 3px rgb(138 111 240 / 0.55)"
              : "";
        const shadow = `0 ${10 * z}px ${28 * z}px ${-5 * z}px rgb(15 23 42 / 0.18)`;
        return (
          <div
            key={slot.id}
            data-plate={slot.id}
            data-ring={slot.id === dropTargetId ? "drop" : slot.id === activeId ? "active" : undefined}
            style={{
              position: "absolute",
              ...place(slot, viewport, scale),
              borderRadius: radius * k,
              background: "white",
              boxShadow: [ring, shadow].filter(Boolean).join(", "),
              border: slot.id === activeId ? "1px solid #3478f6" : "1px solid rgb(203 213 225 / 0.9)",
              boxSizing: "border-box",
            }}
          />
        );
      })}
    </div>
  );
}

export interface VeilsProps {
  slots: readonly Slot[];
  artboards: readonly Artboard[];
  viewport: Viewport;
  scale: number;
  store: ViewportStore;
  radius: number;
  /** The safe area on the current artboard (header and search placements), in artboard pixels. */
  safeArea?: { artboardId: string; rect: Rect } | undefined;
  children?: ReactNode;
}

/** Over the canvas: a veil on skipped artboards and the dashed Apple art safe area. */
export function CanvasVeils({ slots, artboards, viewport, scale, store, radius, safeArea }: VeilsProps) {
  const ref = useFollowView(store, viewport);
  const k = scale * viewport.zoom;
  const safeSlot = safeArea && slots.find((s) => s.id === safeArea.artboardId);
  return (
    <div ref={ref} aria-hidden="true" style={layerStyle}>
      {slots
        .filter((slot) => artboards.find((a) => a.id === slot.id)?.excluded)
        .map((slot) => (
          <div key={slot.id} data-veil={slot.id} style={{ position: "absolute", ...place(slot, viewport, scale), borderRadius: radius * k, background: "rgb(238 240 245 / 0.6)" }} />
        ))}
      {safeArea && safeSlot && (
        <div
          data-safe-area
          style={{
            position: "absolute",
            ...place({ ...safeArea.rect, x: safeSlot.x + safeArea.rect.x, y: safeSlot.y + safeArea.rect.y }, viewport, scale),
            border: "2px dashed #06b6d4",
            boxSizing: "border-box",
          }}
        >
          <span style={{ position: "absolute", left: 4, top: 2, fontSize: 11, color: "#0e7490", background: "rgb(255 255 255 / 0.8)", padding: "0 4px", borderRadius: 4 }}>
            Apple art safe area
          </span>
        </div>
      )}
    </div>
  );
}

/** The surface corner radius in design pixels for a variant. */
export function surfaceRadius(variant: string, scale: number): number {
  if (variant === "feature-graphic" || variant === "header" || variant === "search") return 16;
  if (variant === "installer") return 20;
  return 18 / scale;
}

export interface InstallerPreviewProps {
  slot: Slot;
  artboardWidth: number;
  viewport: Viewport;
  scale: number;
  store: ViewportStore;
  appName: string;
  appIconUrl?: string | undefined;
}

/** The app icon and the Applications folder where the installer window shows them (660 × 400 points). */
export function InstallerPreview({ slot, artboardWidth, viewport, scale, store, appName, appIconUrl }: InstallerPreviewProps) {
  const ref = useFollowView(store, viewport);
  const [folderIcon, setFolderIcon] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    client
      .applicationsFolderIcon()
      .then((icon) => live && setFolderIcon(icon))
      .catch(() => live && setFolderIcon(null));
    return () => {
      live = false;
    };
  }, []);
  const k = scale * viewport.zoom;
  const unit = (k * artboardWidth) / 660;
  const at = (x: number, y: number) => ({ left: viewport.x + slot.x * k + x * unit, top: viewport.y + slot.y * k + y * unit });
  const icon = (cx: number, url: string | null | undefined, label: string) => {
    const size = 128 * unit;
    const centre = at(cx, 205);
    return (
      <div key={label}>
        {url ? (
          <img src={url} alt="" style={{ position: "absolute", left: centre.left - size / 2, top: centre.top - size / 2, width: size, height: size, objectFit: "contain" }} />
        ) : (
          <div style={{ position: "absolute", left: centre.left - (size * 0.82) / 2, top: centre.top - (size * 0.82) / 2, width: size * 0.82, height: size * 0.82, borderRadius: 0.2 * size, background: "#cbd5e1" }} />
        )}
        <span style={{ position: "absolute", left: centre.left, top: centre.top + 84 * unit, transform: "translate(-50%, -50%)", fontSize: 14 * unit, whiteSpace: "nowrap", color: "#0f172a" }}>{label}</span>
      </div>
    );
  };
  const bottom = at(0, 400);
  return (
    <div ref={ref} data-installer-preview aria-hidden="true" style={layerStyle}>
      {icon(180, appIconUrl, `${appName}.app`)}
      {icon(480, folderIcon, "Applications")}
      <span style={{ position: "absolute", left: bottom.left, top: bottom.top + 6, fontSize: 12, color: "#64748b" }}>Icons are a preview, file manager adds them</span>
    </div>
  );
}
