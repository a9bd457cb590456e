import { useCallback, useRef } from "react";
import { confirmDialog } from "./imperative";

/** Wraps a leaving function: with unsaved changes it asks first, one question at a time. */
export function useDiscardGuard(dirty: boolean, leave: () => void): () => void {
  const asking = useRef(false);
  const latest = useRef({ dirty, leave });
  latest.current = { dirty, leave };
  return useCallback(() => {
    if (!latest.current.dirty) {
      latest.current.leave();
      return;
    }
    if (asking.current) return;
    asking.current = true;
    void confirmDialog({ title: "Discard changes", confirmLabel: "Discard", destructive: true })
      .then((ok) => {
        if (ok) latest.current.leave();
      })
      .finally(() => {
        asking.current = false;
      });
  }, []);
}
