import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import { functionName, type FunctionRef } from "./api";
import type { Args, BackendClient, ConnectionState, PaginatedState } from "./client";

export const BackendContext = createContext<BackendClient | null>(null);

export function useBackend(): BackendClient {
  const client = useContext(BackendContext);
  if (!client) throw new Error("The hosted backend is not available here");
  return client;
}

type Skip = "skip";

/** A stable key for a function and its arguments, so equal arguments keep one subscription. */
function subscriptionKey(ref: FunctionRef | string, args: Args | Skip): string | null {
  return args === "skip" ? null : `${functionName(ref)}|${JSON.stringify(args)}`;
}

/** Live query: undefined while loading; "skip" subscribes to nothing. A failed query throws while rendering. */
export function useQuery<T = unknown>(ref: FunctionRef | string, args: Args | Skip = {}): T | undefined {
  const client = useBackend();
  const key = subscriptionKey(ref, args);
  const [state, setState] = useState<{ key: string | null; value?: T; error?: unknown }>({ key });
  const argsRef = useRef(args);
  argsRef.current = args;

  useEffect(() => {
    if (key === null) return;
    const current = argsRef.current as Args;
    return client.watch<T>(
      ref,
      current,
      (value) => setState({ key, value }),
      (error) => setState({ key, error }),
    );
    // The key stands for the function and its arguments.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, key]);

  if (state.key !== key) return undefined;
  if (state.error !== undefined) throw state.error;
  return state.value;
}

export interface PaginatedQuery<T> extends PaginatedState<T> {
  loadMore(numItems: number): void;
}

/** Live paginated query; "skip" subscribes to nothing and reads as the first page loading. */
export function usePaginatedQuery<T = unknown>(
  ref: FunctionRef | string,
  args: Args | Skip,
  options: { initialNumItems: number },
): PaginatedQuery<T> {
  const client = useBackend();
  const key = subscriptionKey(ref, args);
  const [state, setState] = useState<{ key: string | null; page: PaginatedState<T> }>({
    key,
    page: { results: [], status: "LoadingFirstPage" },
  });
  const watchRef = useRef<{ loadMore(n: number): void } | null>(null);
  const argsRef = useRef(args);
  argsRef.current = args;

  useEffect(() => {
    if (key === null) return;
    const w = client.watchPaginated<T>(ref, argsRef.current as Args, options.initialNumItems, (page) =>
      setState({ key, page }),
    );
    watchRef.current = w;
    return () => {
      w.stop();
      watchRef.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, key, options.initialNumItems]);

  const loadMore = useCallback((n: number) => watchRef.current?.loadMore(n), []);
  const current = state.key === key ? state.page : null;
  return useMemo(
    () => ({ ...(current ?? { results: [] as T[], status: "LoadingFirstPage" as const }), loadMore }),
    [current, loadMore],
  );
}

export function useMutation<R = unknown>(ref: FunctionRef | string): (args?: Args) => Promise<R> {
  const client = useBackend();
  const name = functionName(ref);
  return useCallback((args: Args = {}) => client.mutation<R>(name, args), [client, name]);
}

export function useAction<R = unknown>(ref: FunctionRef | string): (args?: Args) => Promise<R> {
  const client = useBackend();
  const name = functionName(ref);
  return useCallback((args: Args = {}) => client.action<R>(name, args), [client, name]);
}

/** The socket's state, followed live. */
export function useBackendConnection(): ConnectionState {
  const client = useBackend();
  const [state, setState] = useState(() => client.connectionState());
  useEffect(() => {
    setState(client.connectionState());
    return client.subscribeConnection((s) => setState({ ...s }));
  }, [client]);
  return state;
}
