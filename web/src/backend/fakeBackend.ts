import { functionName, type FunctionRef } from "./api";
import { watchPages } from "./pagination";
import type {
  Args,
  BackendClient,
  ConnectionState,
  PageResult,
  TokenFetcher,
} from "./client";

export type Handler = (args: Args) => unknown;

export interface FakeHandlers {
  queries?: Record<string, Handler>;
  mutations?: Record<string, Handler>;
  actions?: Record<string, Handler>;
}

export interface FakeCall {
  kind: "query" | "mutation" | "action";
  name: string;
  args: Args;
}

export interface FakeBackend extends BackendClient {
  readonly calls: FakeCall[];
  /** Replaces or adds handlers; live queries are evaluated again. */
  handle(handlers: FakeHandlers): void;
  /** Evaluates every live query again (after changing the data behind the handlers). */
  refresh(): void;
  /**
   * Runs a write's handler at once, as when it was first called, without logging it or telling
   * live queries; a write that fails again is passed over. For a backend that restores its state.
   */
  replay(kind: "mutation" | "action", name: string, args: Args): void;
  setConnection(state: Partial<ConnectionState>): void;
  /** Whether a handler answers the function of that kind by wire name. */
  answers(kind: FakeCall["kind"], name: string): boolean;
  readonly tokens: (string | null)[];
}

/** One page of `items` for a paginated handler: the cursor is the next index as text. */
export function paginate<T>(items: readonly T[], args: Args): PageResult<T> {
  const opts = args.paginationOpts as { numItems: number; cursor: string | null };
  const start = opts.cursor ? Number(opts.cursor) : 0;
  const end = start + opts.numItems;
  return { page: items.slice(start, end), isDone: end >= items.length, continueCursor: String(end) };
}

/**
 * An in-memory backend: handlers by wire name answer calls; every mutation and action
 * re-evaluates the live queries. Answers arrive asynchronously, as over a socket.
 */
export function createFakeBackend(initial: FakeHandlers = {}): FakeBackend {
  const handlers: Required<FakeHandlers> = {
    queries: { ...initial.queries },
    mutations: { ...initial.mutations },
    actions: { ...initial.actions },
  };
  const watchers = new Set<() => void>();
  const connectionListeners = new Set<(s: ConnectionState) => void>();
  let connection: ConnectionState = { connected: true, everConnected: true };
  const calls: FakeCall[] = [];
  const tokens: (string | null)[] = [];

  const run = (kind: FakeCall["kind"], ref: FunctionRef | string, args: Args): Promise<unknown> => {
    const name = functionName(ref);
    calls.push({ kind, name, args });
    const table = kind === "query" ? handlers.queries : kind === "mutation" ? handlers.mutations : handlers.actions;
    const handler = table[name];
    return Promise.resolve().then(() => {
      if (!handler) throw new Error(`[CONVEX ${kind[0]!.toUpperCase()}(${name})] Server Error\n  Called by client`);
      return handler(args);
    });
  };

  const refresh = () => {
    for (const w of [...watchers]) w();
  };

  const afterWrite = async <T>(result: Promise<T>): Promise<T> => {
    try {
      return await result;
    } finally {
      refresh();
    }
  };

  const watch: BackendClient["watch"] = (ref, args, onUpdate, onError) => {
    const name = functionName(ref);
    calls.push({ kind: "query", name, args });
    let live = true;
    let version = 0;
    const evaluate = () => {
      const mine = ++version;
      const handler = handlers.queries[name];
      void Promise.resolve()
        .then(() => {
          if (!handler) throw new Error(`[CONVEX Q(${name})] Server Error\n  Called by client`);
          return handler(args);
        })
        .then(
          (value) => live && mine === version && onUpdate(value as never),
          (error) => live && mine === version && onError?.(error),
        );
    };
    watchers.add(evaluate);
    evaluate();
    return () => {
      live = false;
      watchers.delete(evaluate);
    };
  };

  const watchPaginated: BackendClient["watchPaginated"] = (ref, args, initialNumItems, onUpdate) =>
    watchPages(watch, ref, args, initialNumItems, onUpdate);

  return {
    calls,
    tokens,
    handle(more) {
      Object.assign(handlers.queries, more.queries);
      Object.assign(handlers.mutations, more.mutations);
      Object.assign(handlers.actions, more.actions);
      refresh();
    },
    refresh,
    answers: (kind, name) =>
      Object.hasOwn(kind === "query" ? handlers.queries : kind === "mutation" ? handlers.mutations : handlers.actions, name),
    replay(kind, name, args) {
      const handler = (kind === "mutation" ? handlers.mutations : handlers.actions)[name];
      try {
        const result = handler?.(args);
        if (result instanceof Promise) result.catch(() => undefined);
      } catch {
        // It failed when first called too, or its handler is one a view adds later.
      }
    },
    setConnection(state) {
      connection = { ...connection, ...state };
      if (connection.connected) connection.everConnected = true;
      for (const l of [...connectionListeners]) l(connection);
    },
    query: (ref, args = {}) => run("query", ref, args) as never,
    mutation: (ref, args = {}) => afterWrite(run("mutation", ref, args)) as never,
    action: (ref, args = {}) => afterWrite(run("action", ref, args)) as never,
    watch,
    watchPaginated,
    connectionState: () => connection,
    subscribeConnection(listener) {
      connectionListeners.add(listener);
      return () => connectionListeners.delete(listener);
    },
    setAuth(fetcher: TokenFetcher, onChange) {
      void fetcher({ forceRefreshToken: false }).then(
        (token) => {
          tokens.push(token ?? null);
          onChange(Boolean(token));
        },
        () => onChange(false),
      );
    },
    clearAuth() {},
  };
}
