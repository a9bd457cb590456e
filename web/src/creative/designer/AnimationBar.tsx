// The animation bar under the canvas: animate or make still, record, play, seek and length.
import { useEffect, useState, useSyncExternalStore } from "react";
import { AnimationTracks } from "./AnimationTracks";
import { Button } from "../../kit";
import type { Artboard } from "../../shared/design/schema";
import { roundToFrame, withLength, type AnimationClock } from "./animation";

export interface AnimationBarProps {
  artboard: Artboard;
  clock: AnimationClock;
  record: boolean;
  onRecord: (on: boolean) => void;
  onChange: (artboard: Artboard, group?: string) => void;
  onEndGroup: () => void;
  selectedIds: readonly string[];
  onSelect: (elementId: string) => void;
}

export function AnimationBar({ artboard, clock, record, onRecord, onChange, onEndGroup, selectedIds, onSelect }: AnimationBarProps) {
  const [tracksOpen, setTracksOpen] = useState(false);
  const state = useSyncExternalStore(
    (l) => clock.subscribe(l),
    () => clock.state,
  );
  const duration = artboard.motion?.duration ?? 0;
  const mine = state?.surfaceId === artboard.id ? state : null;

  useEffect(() => {
    if (!mine?.playing) return;
    let last = performance.now();
    let frame = requestAnimationFrame(function step(now) {
      clock.tick((now - last) / 1000);
      last = now;
      frame = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(frame);
  }, [clock, mine?.playing]);

  if (!artboard.motion) {
    return (
      <div data-own-wheel style={{ display: "flex", gap: 8, alignItems: "center" }}>
        <span>This design is still</span>
        <Button size="sm" onClick={() => onChange({ ...artboard, motion: { duration: 8 }, revision: artboard.revision + 1 })}>
          Animate
        </Button>
      </div>
    );
  }
  const time = mine?.time ?? 0;
  return (
    <div data-own-wheel onWheel={(e) => e.stopPropagation()} style={{ maxWidth: 640 }}>
      <div data-own-wheel role="group" aria-label="Animation" style={{ display: "flex", gap: 8, alignItems: "center" }}>
        <Button
          size="sm"
          variant="ghost"
          aria-expanded={tracksOpen}
          title="Turn on Record, stop at a moment and move a layer to add a keyframe there. With Record off, a move takes the whole animation along. Drag the dots below to retime."
          onClick={() => setTracksOpen((o) => !o)}
        >
          Animation
        </Button>
        <Button size="sm" variant={record ? "danger" : "secondary"} aria-pressed={record} onClick={() => onRecord(!record)}>
          {record ? "Stop recording keyframes" : "Record keyframes"}
        </Button>
        <Button size="sm" variant="secondary" onClick={() => (mine?.playing ? clock.pause() : clock.play(artboard.id, duration))}>
          {mine?.playing ? "Pause" : "Play"}
        </Button>
        <input type="range" aria-label="Time" min={0} max={duration} step={1 / 30} value={time} onChange={(e) => clock.seek(artboard.id, duration, roundToFrame(Number(e.target.value)))} />
        <span>{time.toFixed(1)}s</span>
        <label title="How long the artboard plays">
          Length{" "}
          <input
            type="number"
            min={1}
            max={30}
            step={0.5}
            value={duration}
            onChange={(e) => Number.isFinite(Number(e.target.value)) && e.target.value !== "" && onChange(withLength(artboard, Number(e.target.value)), `length:${artboard.id}`)}
            onBlur={onEndGroup}
          />
        </label>
        {mine ? (
          <Button size="sm" variant="secondary" onClick={() => clock.stop()}>
            Back to editing
          </Button>
        ) : (
          <Button
            size="sm"
            variant="danger"
            onClick={() => {
              const { motion: _motion, ...still } = artboard;
              void _motion;
              onChange({ ...still, revision: artboard.revision + 1 });
            }}
          >
            Make still
          </Button>
        )}
      </div>
      {tracksOpen && <AnimationTracks artboard={artboard} clock={clock} time={time} selectedIds={selectedIds} onSelect={onSelect} onChange={onChange} onEndGroup={onEndGroup} />}
    </div>
  );
}
