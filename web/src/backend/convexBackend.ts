import { ConvexReactClient } from "convex/react";
import { makeFunctionReference, type FunctionReference } from "convex/server";
import { functionName, type FunctionRef } from "./api";
import { watchPages } from "./pagination";
import type { BackendClient } from "./client";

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

  const watchPaginated: BackendClient["watchPaginated"] = (ref, args, initialNumItems, onUpdate) =>
    watchPages(watch, ref, args, initialNumItems, onUpdate);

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
