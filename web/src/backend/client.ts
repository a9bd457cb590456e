import type { FunctionRef } from "./api";

export type Args = Record<string, unknown>;

/** How a paginated list stands, as the views read it. */
export type PageStatus = "LoadingFirstPage" | "CanLoadMore" | "LoadingMore" | "Exhausted";

export interface PaginatedState<T> {
  results: T[];
  status: PageStatus;
}

/** One page as a paginated backend function answers it. */
export interface PageResult<T> {
  page: T[];
  isDone: boolean;
  continueCursor: string;
}

export interface PaginatedWatch {
  loadMore(numItems: number): void;
  stop(): void;
}

export interface ConnectionState {
  /** The socket is connected now. */
  connected: boolean;
  /** The socket has been connected at least once since the page loaded. */
  everConnected: boolean;
}

export type TokenFetcher = (options: { forceRefreshToken: boolean }) => Promise<string | null | undefined>;

/**
 * What the interface needs of the hosted backend. Views reach it through the hooks in
 * ./hooks; the official client is adapted to it in ./convexBackend and an in-memory fake
 * stands in for tests and the demonstration mode (./fakeBackend).
 */
export interface BackendClient {
  query<T = unknown>(ref: FunctionRef | string, args?: Args): Promise<T>;
  mutation<T = unknown>(ref: FunctionRef | string, args?: Args): Promise<T>;
  action<T = unknown>(ref: FunctionRef | string, args?: Args): Promise<T>;
  /** Live query: `onUpdate` runs with every new result (undefined while loading). Returns the stop function. */
  watch<T = unknown>(
    ref: FunctionRef | string,
    args: Args,
    onUpdate: (value: T | undefined) => void,
    onError?: (error: unknown) => void,
  ): () => void;
  /** Live paginated query, first page of `initialNumItems`. */
  watchPaginated<T = unknown>(
    ref: FunctionRef | string,
    args: Args,
    initialNumItems: number,
    onUpdate: (state: PaginatedState<T>) => void,
  ): PaginatedWatch;
  connectionState(): ConnectionState;
  subscribeConnection(listener: (state: ConnectionState) => void): () => void;
  /** Hands the token fetcher to the client; `onChange` reports whether the backend accepted the token. */
  setAuth(fetcher: TokenFetcher, onChange: (authenticated: boolean) => void): void;
  clearAuth(): void;
}
