// The animation clock of the motion designs: it plays and poses the current artboard, stops when
// that artboard is no longer current or animated, and records moves as keyframes while `record`.
import { useEffect, useMemo, useState } from "react";
import type { Artboard } from "../../shared/design/schema";
import { AnimationClock } from "./animation";

export function useRecordingClock(motionMode: boolean, currentArtboard: Artboard | undefined, activeSurface: string | null) {
  const clock = useMemo(() => new AnimationClock(), []);
  useEffect(() => () => clock.stop(), [clock]);
  const [record, setRecord] = useState(false);
  // The clock stops when its artboard is no longer the current one or stops being animated.
  useEffect(() => {
    const held = clock.state;
    if (held && (held.surfaceId !== currentArtboard?.id || !currentArtboard.motion || activeSurface === "shelf")) clock.stop();
  }, [clock, currentArtboard, activeSurface]);
  const animating = motionMode && activeSurface !== "shelf";
  return { clock, record, setRecord, animating };
}

export type RecordingClock = ReturnType<typeof useRecordingClock>;
