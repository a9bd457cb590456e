import { useEffect, useState, type ReactNode } from "react";
import { useBackendConnection } from "../../backend/hooks";
import { Button } from "../../kit/Button";
import { mergeClasses } from "../../kit/classes";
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

/** When the socket was first seen down, and whether that mark counts yet. */
interface DownMark {
  since: number;
  counting: boolean;
}

/**
 * One status from the network flag and the backend's socket, without flicker: a lost socket
 * counts only once it has stayed down for 3 s (8 s when it never connected), and a restored one
 * clears the mark only after staying up for 10 s. A socket that is back before its mark is old
 * enough is never shown, however old the mark grows while it settles.
 */
export function useConnectionStatus(): ConnectionStatus {
  const browserOnline = useBrowserOnline();
  const { connected, everConnected } = useBackendConnection();
  const [mark, setMark] = useState<DownMark | null>(() =>
    connected ? null : { since: Date.now(), counting: false },
  );
  const threshold = everConnected ? RECONNECT_THRESHOLD_MS : FIRST_CONNECT_THRESHOLD_MS;

  useEffect(() => {
    if (!connected) {
      setMark((current) => current ?? { since: Date.now(), counting: false });
      return;
    }
    const timer = setTimeout(() => setMark(null), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [connected]);

  // The re-check runs only while the socket is down: reconnecting cancels it.
  useEffect(() => {
    if (connected || mark === null || mark.counting) return;
    const wait = Math.max(0, mark.since + threshold - Date.now());
    const timer = setTimeout(() => setMark((current) => current && { ...current, counting: true }), wait);
    return () => clearTimeout(timer);
  }, [connected, mark, threshold]);

  if (!browserOnline) return "offline";
  return mark?.counting ? "reconnecting" : "online";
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
