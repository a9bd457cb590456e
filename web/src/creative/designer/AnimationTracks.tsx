// The animation bar's track list: a camera row, then one row per animated element (top element
// first) with its entrance and exit windows, the playhead and a diamond per keyframe. Clicking a
// track seeks; dragging a diamond retimes that keyframe as one undo step.
import { useRef, type PointerEvent } from "react";
import type { Artboard } from "../../shared/design/schema";
import { roundToFrame, type AnimationClock } from "./animation";
import { changeKey } from "./inspector/animationEdits";

export interface AnimationTracksProps {
  artboard: Artboard;
  clock: AnimationClock;
  time: number;
  selectedIds: readonly string[];
  onSelect: (elementId: string) => void;
  onChange: (artboard: Artboard, group?: string) => void;
  onEndGroup: () => void;
}

/** The time under a pointer on a track, on whole frames within 0 .. duration. */
export function timeAt(clientX: number, track: { left: number; width: number }, duration: number): number {
  const f = track.width > 0 ? (clientX - track.left) / track.width : 0;
  return roundToFrame(Math.min(1, Math.max(0, f)) * duration);
}

type Row = { id: string; label: string; windows: [number, number][]; keys: number[] };

export function AnimationTracks({ artboard, clock, time, selectedIds, onSelect, onChange, onEndGroup }: AnimationTracksProps) {
  const duration = artboard.motion?.duration ?? 1;
  const drag = useRef<{ rowId: string; index: number; group: string; track: DOMRect; pointerId: number } | null>(null);
  const rows: Row[] = [];
  const camera = artboard.motion?.camera ?? [];
  if (camera.length > 0) rows.push({ id: "camera", label: "Camera", windows: [], keys: camera.map((k) => k.t) });
  for (const e of [...artboard.elements].reverse()) {
    const a = e.animation;
    if (!a) continue;
    const windows = [a.enter, a.exit].flatMap((w) => (w ? [[w.at, Math.min(duration, w.at + w.duration)] as [number, number]] : []));
    rows.push({ id: e.id, label: e.name, windows, keys: (a.keyframes ?? []).map((k) => k.t) });
  }

  /** Retimes one keyframe; answers its index after the keys are back in time order. */
  const retime = (rowId: string, index: number, t: number, group: string): number => {
    if (rowId === "camera") {
      const motion = artboard.motion!;
      const moved = changeKey(motion.camera ?? [], index, { t });
      onChange({ ...artboard, motion: { ...motion, camera: moved.keys }, revision: artboard.revision + 1 }, group);
      return moved.index;
    }
    const keys = artboard.elements.find((e) => e.id === rowId)?.animation?.keyframes;
    if (!keys) return index;
    const moved = changeKey(keys, index, { t });
    onChange(
      {
        ...artboard,
        elements: artboard.elements.map((e) => (e.id === rowId && e.animation ? { ...e, animation: { ...e.animation, keyframes: moved.keys } } : e)),
        revision: artboard.revision + 1,
      },
      group,
    );
    return moved.index;
  };

  const onDiamondDown = (e: PointerEvent<HTMLButtonElement>, rowId: string, index: number, t: number) => {
    e.stopPropagation();
    const track = e.currentTarget.parentElement!.getBoundingClientRect();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { rowId, index, group: `keyframe-${crypto.randomUUID()}`, track, pointerId: e.pointerId };
    clock.seek(artboard.id, duration, t);
  };
  const onDiamondMove = (e: PointerEvent<HTMLButtonElement>) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId) return;
    const t = timeAt(e.clientX, d.track, duration);
    d.index = retime(d.rowId, d.index, t, d.group);
    clock.seek(artboard.id, duration, t);
  };
  const onDiamondUp = () => {
    if (!drag.current) return;
    drag.current = null;
    onEndGroup();
  };

  const pct = (t: number) => `${(t / duration) * 100}%`;
  return (
    <div role="list" aria-label="Tracks" style={{ display: "grid", gap: 2, marginTop: 4 }}>
      {rows.map((row) => (
        <div key={row.id} role="listitem" style={{ display: "grid", gridTemplateColumns: "110px 1fr", gap: 6, alignItems: "center" }}>
          {row.id === "camera" ? (
            <span style={{ fontSize: 11 }}>{row.label}</span>
          ) : (
            <button type="button" aria-pressed={selectedIds.includes(row.id)} onClick={() => onSelect(row.id)} style={{ fontSize: 11, textAlign: "left", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap", fontWeight: selectedIds.includes(row.id) ? 700 : 400 }}>
              {row.label}
            </button>
          )}
          <div
            data-track={row.id}
            onClick={(e) => clock.seek(artboard.id, duration, timeAt(e.clientX, e.currentTarget.getBoundingClientRect(), duration))}
            style={{ position: "relative", height: 16, background: "#f1f5f9", borderRadius: 4, cursor: "pointer" }}
          >
            {row.windows.map(([from, to], i) => (
              <span key={i} style={{ position: "absolute", left: pct(from), width: pct(Math.max(0, to - from)), top: 4, height: 8, background: "#c4b5fd", borderRadius: 3, pointerEvents: "none" }} />
            ))}
            <span style={{ position: "absolute", left: pct(time), top: 0, bottom: 0, width: 1, background: "#ef4444", pointerEvents: "none" }} />
            {row.keys.map((t, i) => (
              <button
                key={i}
                type="button"
                aria-label={`Keyframe at ${Number(t.toFixed(2))} s`}
                onClick={(e) => e.stopPropagation()}
                onPointerDown={(e) => onDiamondDown(e, row.id, i, t)}
                onPointerMove={onDiamondMove}
                onPointerUp={onDiamondUp}
                onPointerCancel={onDiamondUp}
                style={{ position: "absolute", left: `calc(${pct(t)} - 5px)`, top: 3, width: 10, height: 10, padding: 0, transform: "rotate(45deg)", background: "#7c5cff", border: "1px solid white", touchAction: "none" }}
              />
            ))}
          </div>
        </div>
      ))}
    </div>
  );
}
