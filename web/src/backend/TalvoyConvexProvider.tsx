import { useEffect, useMemo, useState, type ReactNode } from "react";
import { hasNativeBridge } from "../native/bridge";
import { uiStore, useUiStore } from "../store/uiStore";
import type { BackendClient } from "./client";
import { BackendContext } from "./hooks";
import { createTokenReader } from "./tokenReader";

export interface TalvoyConvexProviderProps {
  client: BackendClient;
  /** Asks the sign-in service for the access token. */
  getAccessToken(forceRefreshToken: boolean): Promise<string | null | undefined>;
  /** Inside the desktop application (tokens come from the native side). */
  native?: boolean;
  /** Shown in place of the views while the backend has not accepted the signed-in user. */
  fallback: ReactNode;
  children?: ReactNode;
}

/**
 * Gives the backend client to the views and keeps its authentication in step with the
 * signed-in user: no user, no token fetcher; a user, the fetcher is handed to the client.
 */
export function TalvoyConvexProvider({ client, getAccessToken, native = hasNativeBridge(), fallback, children }: TalvoyConvexProviderProps) {
  const user = useUiStore((s) => s.user);
  const [held, setHeld] = useState(false);
  const [accepted, setAccepted] = useState(false);

  const fetcher = useMemo(
    () =>
      createTokenReader({
        getAccessToken,
        onSessionGone: () => uiStore.getState().setUser(null),
        onFailureHold: setHeld,
      }),
    [getAccessToken],
  );

  const authenticated = native && user !== null && !held;
  useEffect(() => {
    if (!authenticated) {
      client.clearAuth();
      setAccepted(false);
      return;
    }
    let live = true;
    client.setAuth(fetcher, (ok) => live && setAccepted(ok));
    return () => {
      live = false;
    };
  }, [client, authenticated, fetcher]);

  const holdBack = native && user !== null && (!accepted || held);
  return <BackendContext.Provider value={client}>{holdBack ? fallback : children}</BackendContext.Provider>;
}
