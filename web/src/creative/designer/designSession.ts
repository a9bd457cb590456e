// The workspace's open design: one `DesignerSession` per project, attached while the workspace is
// shown and flushed when it goes, and the stored design of the current target followed live.
import { useCallback, useEffect, useMemo, useSyncExternalStore } from "react";
import type { BackendClient } from "../../backend/client";
import { hasNativeBridge } from "../../native/bridge";
import { uiStore } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import { DesignerSession } from "./session";

/** The flush of the last workspace to unmount; the next one waits for it before resetting. */
let pendingSave: Promise<unknown> = Promise.resolve();

export function useDesignerSession(backend: BackendClient, projectId: string) {
  const session = useMemo(() => new DesignerSession({ store: uiStore, backend, projectId, inNativeApp: hasNativeBridge }), [backend, projectId]);
  const view = useSyncExternalStore(
    useCallback((listener) => session.subscribe(listener), [session]),
    () => session.view,
  );
  useEffect(() => {
    session.attach();
    return () => void (pendingSave = session.dispose());
  }, [session]);
  return { session, view };
}

/** Loads the stored design of `targetId`, and reloads when the open one belongs to another target. */
export function useDesignLoading(session: DesignerSession, document: DesignDocument | null, targetId: string): void {
  useEffect(() => {
    session.set({ base: "loading" });
    return session.watchRemote(targetId);
  }, [session, targetId]);

  useEffect(() => {
    if (document && document.target !== targetId) {
      // Reloading, not just resetting: the rows of this target may have arrived while the other
      // design was still open, and no new value would come to load them.
      void pendingSave.then(() => session.flush()).then(() => session.reload());
    }
  }, [document, targetId, session]);
}
