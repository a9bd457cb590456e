// The canvas view: the live viewport store and the settled viewport the overlays and the zoom bar
// follow, fitting the artboards into the canvas area (when a design loads, when the number of
// artboards changes, and on every resize while the view is fitted), zooming about the centre, the
// hand held with Space, the veil over a design that is being fitted, and the safe area shown.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useReadinessVeil } from "./ReadinessVeil";
import { fitViewport, START_VIEWPORT, type Slot, type Viewport } from "./layout";
import type { DesignerSession } from "./session";
import { ViewportStore, zoomAbout } from "./viewportStore";
import { visibleShelfBoxes } from "./workspaceElements";

export interface ViewportFitOptions {
  session: DesignerSession;
  slots: Slot[];
  scale: number;
  currentArtboardId: string | undefined;
  ready: boolean;
  targetId: string;
  artboardCount: number;
}

export function useViewportFit({ session, slots, scale, currentArtboardId, ready, targetId, artboardCount }: ViewportFitOptions) {
  // The settled viewport (overlays and the zoom bar); the canvas follows the live store.
  const [viewport, setViewport] = useState<Viewport>(START_VIEWPORT);
  const viewportStore = useMemo(() => new ViewportStore(START_VIEWPORT, setViewport), []);
  useEffect(() => () => viewportStore.dispose(), [viewportStore]);
  const autoFit = useRef(false);
  const areaRef = useRef<HTMLDivElement>(null);
  const fit = useCallback(() => {
    const area = areaRef.current;
    if (!area) return;
    autoFit.current = true;
    viewportStore.jump(fitViewport(slots, scale, area.clientWidth, area.clientHeight, visibleShelfBoxes(session.document()), currentArtboardId));
  }, [slots, scale, viewportStore, session, currentArtboardId]);
  const zoomBy = (factor: number) => {
    const area = areaRef.current;
    autoFit.current = false;
    viewportStore.jump(zoomAbout(viewportStore.value, factor, (area?.clientWidth ?? 0) / 2, (area?.clientHeight ?? 0) / 2));
  };
  /** A move the user made: the view is no longer fitted. */
  const manualView = () => (autoFit.current = false);
  /** Pans by the offset that brings an artboard header into view. */
  const reveal = (dx: number, dy: number) => {
    autoFit.current = false;
    const v = viewportStore.value;
    viewportStore.jump({ ...v, x: v.x + dx, y: v.y + dy });
  };
  const fitLatest = useRef(fit);
  fitLatest.current = fit;
  const [panning, setPanning] = useState(false);
  const [showSafeArea, setShowSafeArea] = useState(true);
  const veil = useReadinessVeil(ready, targetId);
  useEffect(() => {
    if (ready)
      requestAnimationFrame(() => {
        fit();
        veil.lift();
      });
    // Fit again when a design for another target loads or the number of artboards changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, targetId, artboardCount]);

  // While the view is fitted, a resized canvas area fits again.
  useEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const observer = new ResizeObserver(() => {
      if (autoFit.current) fitLatest.current();
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, [ready]);

  return { viewport, viewportStore, areaRef, fit, zoomBy, manualView, reveal, panning, setPanning, showSafeArea, setShowSafeArea, veil };
}

export type ViewportFit = ReturnType<typeof useViewportFit>;
