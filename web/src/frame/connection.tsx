import { useEffect, useReducer, useState, type ReactNode } from "react";
import { useBackendConnection } from "../backend/hooks";
import { Button } from "../kit/Button";
import { mergeClasses } from "../kit/classes";
import { reloadWithGuard } from "./unsavedWork";

export type ConnectionStatus = "online" | "reconnecting" | "offline";

export const RECONNECT_THRESHOLD_MS = 3000;
export const FIRST_CONNECT_THRESHOLD_MS = 8000;
export const SETTLE_MS = 10_000;
export const SLOW_LOAD_MS = 15_000;

/** The browser's own network flag, followed through the window's "online" and "offline" events. */
export function useBrowserOnline(): boolean {
  const [online, setOnline] = useState(() => (typeof navigator === "undefined" ? true : navigator.onLine));
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener("online", update);
    window.addEventListener("offline", update);
    update();
    return () => {
      window.removeEventListener("online", update);
      window.removeEventListener("offline", update);
    };
  }, []);
  return online;
}

/**
 * One status from the network flag and the backend's socket, without flicker: a lost socket
 * counts only after 3 s (8 s when it never connected), and a restored one clears the mark only
 * after staying up for 10 s.
 */
export function useConnectionStatus(): ConnectionStatus {
  const browserOnline = useBrowserOnline();
  const { connected, everConnected } = useBackendConnection();
  const [downSince, setDownSince] = useState<number | null>(() => (connected ? null : Date.now()));
  const [, recheck] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    if (!connected) {
      setDownSince((mark) => mark ?? Date.now());
      return;
    }
    const timer = setTimeout(() => setDownSince(null), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [connected]);

  const threshold = everConnected ? RECONNECT_THRESHOLD_MS : FIRST_CONNECT_THRESHOLD_MS;
  const age = downSince === null ? 0 : Date.now() - downSince;
  const counts = downSince !== null && age >= threshold;

  useEffect(() => {
    if (downSince === null || counts) return;
    const timer = setTimeout(recheck, threshold - age);
    return () => clearTimeout(timer);
  }, [downSince, counts, threshold, age]);

  if (!browserOnline) return "offline";
  return counts ? "reconnecting" : "online";
}

/** True once `active` has held for `ms` without a break; false again as soon as it ends. */
export function useElapsed(active: boolean, ms: number): boolean {
  const [passed, setPassed] = useState(false);
  useEffect(() => {
    setPassed(false);
    if (!active) return;
    const timer = setTimeout(() => setPassed(true), ms);
    return () => clearTimeout(timer);
  }, [active, ms]);
  return active && passed;
}

/** Whether a loading state should give way to the connection notice. */
export function useSlowLoad(loading: boolean): boolean {
  const status = useConnectionStatus();
  const slow = useElapsed(loading, SLOW_LOAD_MS);
  return loading && (slow || status !== "online");
}

export function ConnectionNotice({ className, status }: { className?: string; status?: ConnectionStatus }) {
  return status ? <NoticeBody className={className} status={status} /> : <LiveNotice className={className} />;
}

function LiveNotice({ className }: { className?: string }) {
  return <NoticeBody className={className} status={useConnectionStatus()} />;
}

function NoticeBody({ className, status }: { className?: string; status: ConnectionStatus }) {
  return (
    <div className={mergeClasses("fr-connection-notice", className)} role="status">
      <p className="fr-connection-title">{status === "online" ? "This is taking longer than usual" : "You are offline"}</p>
      <Button variant="secondary" size="sm" onClick={() => void reloadWithGuard()}>
        Retry
      </Button>
    </div>
  );
}

/** Shows its children (a loading text) until loading takes too long or the connection is not online. */
export function LoadingGate({ children }: { children?: ReactNode }) {
  const status = useConnectionStatus();
  const slow = useElapsed(true, SLOW_LOAD_MS);
  if (slow || status !== "online") return <ConnectionNotice status={status} />;
  return <>{children}</>;
}
