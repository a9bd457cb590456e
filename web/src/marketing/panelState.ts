import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "./format";

/**
 * The busy key and error of a network view: `act` runs one action under its key, clears the
 * error when it starts and shows its failure as the displayed message; busy always ends.
 */
export function usePanelActions() {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const act = useCallback(async (key: string, work: () => Promise<void>) => {
    setBusy(key);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(null);
    }
  }, []);
  return { busy, error, setError, act };
}

/** Runs `sync` once for each connection seen without "lastSyncedAt" while the view is open. */
export function useFirstSync(connection: { _id: string; lastSyncedAt?: number } | null, sync: () => unknown) {
  const synced = useRef(new Set<string>());
  useEffect(() => {
    if (!connection || connection.lastSyncedAt !== undefined || synced.current.has(connection._id)) return;
    synced.current.add(connection._id);
    void sync();
  }, [connection, sync]);
}
