import { useCallback, useEffect, useRef, useState } from "react";
import { functionName, type FunctionRef } from "./api";
import type { Args } from "./client";
import { failureMessage } from "../errors/failure";
import { useBackend } from "./hooks";

export interface QueryState<T> {
  /** The last answer; undefined while loading or after a failure without an earlier answer. */
  data: T | undefined;
  /** The failure of the subscription, until an answer arrives again. */
  error: unknown;
  /** Subscribes afresh, for a "Try again". */
  retry: () => void;
}

/**
 * A live query whose failure is a value: a panel shows it where its data would be, instead of the
 * failure taking the whole section down as `useQuery` does. The last answer stays through a failure.
 */
export function useQueryState<T = unknown>(ref: FunctionRef | string, args: Args | "skip" = {}): QueryState<T> {
  const client = useBackend();
  const key = args === "skip" ? null : `${functionName(ref)}|${JSON.stringify(args)}`;
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<{ key: string | null; data?: T; error?: unknown }>({ key });
  const argsRef = useRef(args);
  argsRef.current = args;

  useEffect(() => {
    if (key === null) return;
    return client.watch<T>(
      ref,
      argsRef.current as Args,
      (data) => setState({ key, data }),
      (error) => setState((s) => ({ key, ...(s.key === key && s.data !== undefined ? { data: s.data } : {}), error: error ?? new Error("The query failed") })),
    );
    // The key stands for the function and its arguments; a new attempt subscribes again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, key, attempt]);

  const retry = useCallback(() => {
    setState((s) => ({ key: s.key, ...(s.data !== undefined ? { data: s.data } : {}) }));
    setAttempt((n) => n + 1);
  }, []);
  const current = state.key === key ? state : { key };
  return { data: current.data as T | undefined, error: current.error, retry };
}

/** The first failed read of several, as one failure whose retry asks every failed read again. */
export function firstFailure(reads: readonly QueryState<unknown>[]): { message: string; retry: () => void } | null {
  const failed = reads.filter((r) => r.error !== undefined);
  if (failed.length === 0) return null;
  return { message: failureMessage(failed[0]!.error), retry: () => failed.forEach((r) => r.retry()) };
}
