// A veil over the canvas while a design that just arrived is fitted into view, so its first
// frame is never shown at the old place; it lifts after the fit, at the latest after 1.5 s.
import { useCallback, useEffect, useState } from "react";
import { SpinnerIcon } from "../../kit/icons";

export const VEIL_LIFT_MS = 1500;

/** Whether the veil is up for the design of `targetId`, and the call that lifts it. */
export function useReadinessVeil(ready: boolean, targetId: string): { veiled: boolean; lift: () => void } {
  const [veiled, setVeiled] = useState(true);
  useEffect(() => {
    setVeiled(true);
    if (!ready) return;
    const timer = setTimeout(() => setVeiled(false), VEIL_LIFT_MS);
    return () => clearTimeout(timer);
  }, [ready, targetId]);
  const lift = useCallback(() => setVeiled(false), []);
  return { veiled: ready && veiled, lift };
}

export function ReadinessVeil() {
  return (
    <div data-readiness-veil aria-hidden="true" style={{ position: "absolute", inset: 0, zIndex: 5, display: "grid", placeItems: "center", background: "#eef0f5", pointerEvents: "none" }}>
      <SpinnerIcon />
    </div>
  );
}
