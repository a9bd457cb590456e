import { useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { mergeClasses } from "./classes";

export const MIN_RATIO = 0.2;
export const MAX_RATIO = 0.8;
export const KEY_STEP = 0.02;

export const clampRatio = (r: number) => Math.min(MAX_RATIO, Math.max(MIN_RATIO, r));

/** The stored ratio when it is a number between 0.2 and 0.8, else the default. */
export function readRatio(storageKey: string | undefined, fallback: number): number {
  if (!storageKey) return fallback;
  try {
    const raw = localStorage.getItem(storageKey);
    if (raw === null || raw.trim() === "") return fallback;
    const n = Number(raw);
    return Number.isFinite(n) && n >= MIN_RATIO && n <= MAX_RATIO ? n : fallback;
  } catch {
    return fallback;
  }
}

function storeRatio(storageKey: string | undefined, ratio: number) {
  if (!storageKey) return;
  try {
    localStorage.setItem(storageKey, String(ratio));
  } catch {
    // Not remembered when storage refuses.
  }
}

export interface SplitPaneProps {
  left: ReactNode;
  right: ReactNode;
  storageKey?: string;
  defaultRatio?: number;
  className?: string;
}

export function SplitPane({ left, right, storageKey, defaultRatio = 0.5, className }: SplitPaneProps) {
  const [ratio, setRatio] = useState(() => readRatio(storageKey, defaultRatio));
  const [dragging, setDragging] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);
  const latest = useRef(ratio);
  latest.current = ratio;

  const update = (next: number, store: boolean) => {
    const r = Number(clampRatio(next).toFixed(4));
    latest.current = r;
    setRatio(r);
    if (store) storeRatio(storageKey, r);
  };

  const follow = (e: PointerEvent) => {
    const box = containerRef.current?.getBoundingClientRect();
    if (box && box.width > 0) update((e.clientX - box.left) / box.width, false);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      e.preventDefault();
      update(latest.current + (e.key === "ArrowRight" ? KEY_STEP : -KEY_STEP), true);
    }
  };

  return (
    <div ref={containerRef} className={mergeClasses("tv-split", dragging && "is-dragging", className)}>
      <div className="tv-split-pane" style={{ width: `${ratio * 100}%` }}>
        {left}
      </div>
      <div
        role="separator"
        aria-orientation="vertical"
        aria-valuenow={Math.round(ratio * 100)}
        aria-valuemin={MIN_RATIO * 100}
        aria-valuemax={MAX_RATIO * 100}
        tabIndex={0}
        className="tv-split-handle"
        style={{ left: `calc(${ratio * 100}% - 6px)` }}
        onPointerDown={(e) => {
          e.preventDefault();
          e.currentTarget.setPointerCapture?.(e.pointerId);
          setDragging(true);
        }}
        onPointerMove={(e) => dragging && follow(e)}
        onPointerUp={(e) => {
          if (!dragging) return;
          follow(e);
          setDragging(false);
          storeRatio(storageKey, latest.current);
        }}
        onDoubleClick={() => update(defaultRatio, true)}
        onKeyDown={onKeyDown}
      />
      <div className="tv-split-pane" style={{ width: `${(1 - ratio) * 100}%` }}>
        {right}
      </div>
    </div>
  );
}
