import type { BackendClient, ConnectionState, PaginatedWatch } from "./client";

const NOT_CONNECTED: ConnectionState = { connected: false, everConnected: false };

/**
 * A backend client whose real client is loaded on first use, so the code of the hosted backend's
 * client (and its socket) stays out of the page's first script. Calls made while it loads wait
 * for it and reach it in the order they were made. Reading the connection state or clearing the
 * sign-in loads nothing: before the first use there is no socket and nobody to sign out.
 */
export function createLazyBackendClient(load: () => Promise<BackendClient>): BackendClient {
  let loading: Promise<BackendClient> | null = null;
  let loaded: BackendClient | null = null;

  const ready = (): Promise<BackendClient> => {
    loading ??= load().then(
      (client) => (loaded = client),
      (error: unknown) => {
        loading = null; // the next use tries again
        throw error;
      },
    );
    return loading;
  };

  /** Starts `use` once the client is there; the returned function stops what it started, or stops it from starting. */
  const later = (use: (client: BackendClient) => () => void, failed?: (error: unknown) => void): (() => void) => {
    let stop: (() => void) | null = null;
    let stopped = false;
    ready().then(
      (client) => {
        if (!stopped) stop = use(client);
      },
      (error: unknown) => {
        if (!stopped) failed?.(error);
      },
    );
    return () => {
      stopped = true;
      stop?.();
      stop = null;
    };
  };

  const watchPaginated: BackendClient["watchPaginated"] = (ref, args, initialNumItems, onUpdate) => {
    let inner: PaginatedWatch | null = null;
    const asked: number[] = [];
    const stop = later((client) => {
      inner = client.watchPaginated(ref, args, initialNumItems, onUpdate);
      for (const numItems of asked.splice(0)) inner.loadMore(numItems);
      return () => inner?.stop();
    });
    return {
      loadMore: (numItems) => (inner ? inner.loadMore(numItems) : void asked.push(numItems)),
      stop,
    };
  };

  return {
    query: (ref, args) => ready().then((client) => client.query(ref, args)),
    mutation: (ref, args) => ready().then((client) => client.mutation(ref, args)),
    action: (ref, args) => ready().then((client) => client.action(ref, args)),
    watch: (ref, args, onUpdate, onError) => later((client) => client.watch(ref, args, onUpdate, onError), onError),
    watchPaginated,
    connectionState: () => (loaded ? loaded.connectionState() : { ...NOT_CONNECTED }),
    subscribeConnection: (listener) =>
      later((client) => {
        const stop = client.subscribeConnection(listener);
        listener(client.connectionState()); // the state read before the load was a stand-in
        return stop;
      }),
    setAuth: (fetcher, onChange) =>
      void ready().then(
        (client) => client.setAuth(fetcher, onChange),
        () => onChange(false),
      ),
    clearAuth: () => {
      if (loading) void loading.then((client) => client.clearAuth());
    },
  };
}
