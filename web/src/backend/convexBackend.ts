import { ConvexReactClient } from "convex/react";
import { makeFunctionReference, type FunctionReference } from "convex/server";
import { functionName, type FunctionRef } from "./api";
import type { Args, BackendClient, PageResult, PaginatedState, PaginatedWatch } from "./client";

type AnyRef<K extends "query" | "mutation" | "action"> = FunctionReference<K, "public">;

const ref = <K extends "query" | "mutation" | "action">(r: FunctionRef | string): AnyRef<K> =>
  makeFunctionReference<K>(functionName(r)) as AnyRef<K>;

/**
 * The official Convex client behind our interface. Paginated lists are one live query per page,
 * each page starting at the previous page's cursor.
 */
export function createConvexBackend(deploymentUrl: string): BackendClient {
  const convex = new ConvexReactClient(deploymentUrl, { unsavedChangesWarning: false });

  const watch: BackendClient["watch"] = (r, args, onUpdate, onError) => {
    const w = convex.watchQuery(ref<"query">(r), args);
    const emit = () => {
      try {
        onUpdate(w.localQueryResult() as never);
      } catch (error) {
        onError?.(error);
      }
    };
    const stop = w.onUpdate(emit);
    emit();
    return stop;
  };

  const watchPaginated = <T>(
    r: FunctionRef | string,
    args: Args,
    initialNumItems: number,
    onUpdate: (state: PaginatedState<T>) => void,
  ): PaginatedWatch => {
    const pages: { numItems: number; cursor: string | null; result?: PageResult<T>; stop?: () => void }[] = [];
    let stopped = false;
    const report = () => {
      if (stopped) return;
      const results: T[] = [];
      let status: PaginatedState<T>["status"] = "CanLoadMore";
      for (const [i, page] of pages.entries()) {
        if (!page.result) {
          status = i === 0 ? "LoadingFirstPage" : "LoadingMore";
          break;
        }
        results.push(...page.result.page);
        if (i === pages.length - 1 && page.result.isDone) status = "Exhausted";
      }
      onUpdate({ results, status });
    };
    const open = (numItems: number, cursor: string | null) => {
      const page: (typeof pages)[number] = { numItems, cursor };
      pages.push(page);
      page.stop = watch<PageResult<T>>(
        r,
        { ...args, paginationOpts: { numItems, cursor } },
        (value) => {
          page.result = value;
          report();
        },
      );
    };
    open(initialNumItems, null);
    return {
      loadMore(numItems) {
        const last = pages[pages.length - 1];
        if (stopped || !last?.result || last.result.isDone) return;
        open(numItems, last.result.continueCursor);
        report();
      },
      stop() {
        stopped = true;
        for (const page of pages) page.stop?.();
      },
    };
  };

  return {
    query: (r, args = {}) => convex.query(ref<"query">(r), args) as never,
    mutation: (r, args = {}) => convex.mutation(ref<"mutation">(r), args) as never,
    action: (r, args = {}) => convex.action(ref<"action">(r), args) as never,
    watch,
    watchPaginated,
    connectionState: () => {
      const s = convex.connectionState();
      return { connected: s.isWebSocketConnected, everConnected: s.hasEverConnected };
    },
    subscribeConnection: (listener) =>
      convex.subscribeToConnectionState((s) =>
        listener({ connected: s.isWebSocketConnected, everConnected: s.hasEverConnected }),
      ),
    setAuth: (fetcher, onChange) =>
      convex.setAuth(async (o) => (await fetcher(o)) ?? null, onChange),
    clearAuth: () => convex.clearAuth(),
  };
}
