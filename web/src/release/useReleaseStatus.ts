import { useCallback, useEffect, useRef, useState } from "react";
import { failureMessage } from "../errors/failure";

/** A refresh on window focus waits until the last good load is older than this. */
export const FOCUS_REFRESH_AFTER_MS = 30_000;

/** The last status per key ("apple:<project>:<app>", "play:<project>:<package>"), for as long as the page lives. */
const statusCache = new Map<string, unknown>();

/** Forgets every cached status (tests start from nothing). */
export function clearReleaseStatusCache(): void {
  statusCache.clear();
}

export interface ReleaseStatusOptions<S> {
  key: string | null;
  load: () => Promise<S>;
  active: boolean;
  /** The delay before the next reload after this status, or null for none. */
  pollMs: (status: S) => number | null;
}

export interface ReleaseStatusState<S> {
  status: S | null;
  error: string | null;
  loading: boolean;
  refresh: () => Promise<void>;
  setStatus: (status: S) => void;
}

interface Shown<S> {
  key: string | null;
  status: S | null;
  error: string | null;
  loading: boolean;
  /** Counts new statuses, so each one restarts the poll timer. */
  version: number;
}

const shownFor = <S,>(key: string | null): Shown<S> => ({
  key,
  status: key === null ? null : ((statusCache.get(key) as S | undefined) ?? null),
  error: null,
  loading: false,
  version: 0,
});

/** Loads a store's release status for a key, keeps it in the cache and reloads it by the panel's rules. */
export function useReleaseStatus<S>({ key, load, active, pollMs }: ReleaseStatusOptions<S>): ReleaseStatusState<S> {
  const [shown, setShown] = useState<Shown<S>>(() => shownFor<S>(key));
  const keyRef = useRef(key);
  const loadRef = useRef(load);
  const pollRef = useRef(pollMs);
  const lastLoad = useRef<number | null>(null);
  loadRef.current = load;
  pollRef.current = pollMs;

  if (shown.key !== key) setShown(shownFor<S>(key));
  if (keyRef.current !== key) {
    keyRef.current = key;
    lastLoad.current = null;
  }

  const accept = useCallback((forKey: string, status: S) => {
    statusCache.set(forKey, status);
    lastLoad.current = Date.now();
    setShown((s) => (s.key === forKey ? { ...s, status, error: null, version: s.version + 1 } : s));
  }, []);

  const refresh = useCallback(async () => {
    const forKey = keyRef.current;
    if (forKey === null) return;
    setShown((s) => (s.key === forKey ? { ...s, loading: true } : s));
    try {
      const status = await loadRef.current();
      if (keyRef.current === forKey) accept(forKey, status);
    } catch (failure) {
      if (keyRef.current === forKey) setShown((s) => (s.key === forKey ? { ...s, error: failureMessage(failure) } : s));
    } finally {
      if (keyRef.current === forKey) setShown((s) => (s.key === forKey ? { ...s, loading: false } : s));
    }
  }, [accept]);

  const setStatus = useCallback(
    (status: S) => {
      if (keyRef.current !== null) accept(keyRef.current, status);
    },
    [accept],
  );

  const live = active && key !== null;

  useEffect(() => {
    if (!live) return;
    void refresh();
    const onFocus = () => {
      const last = lastLoad.current;
      if (last === null || Date.now() - last > FOCUS_REFRESH_AFTER_MS) void refresh();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [live, key, refresh]);

  const { status, version } = shown;
  useEffect(() => {
    if (!live || status === null || version === 0) return;
    const delay = pollRef.current(status);
    if (delay === null) return;
    const timer = setTimeout(() => {
      if (document.visibilityState !== "hidden") void refresh();
    }, delay);
    return () => clearTimeout(timer);
  }, [live, status, version, refresh]);

  return { status: shown.key === key ? shown.status : null, error: shown.key === key ? shown.error : null, loading: shown.key === key && shown.loading, refresh, setStatus };
}
