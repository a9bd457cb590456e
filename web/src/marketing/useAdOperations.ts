import { useCallback, useRef } from "react";
import { api, useMutation } from "../backend";
import { errorMessage } from "./format";
import type { AdProvider } from "./records";

export interface OperationCompletion {
  completedSteps: string[];
  [field: string]: unknown;
}

export interface RunOperationInput<R> {
  operationId: string;
  campaignId?: string;
  kind: "create" | "update" | "status";
  run: () => Promise<R>;
  onComplete: (result: R) => OperationCompletion;
}

export interface AdOperations {
  runOperation<R>(input: RunOperationInput<R>): Promise<R>;
  /** The pending identifier again for the same fingerprint, else a new one made pending. */
  operationKeyFor(fingerprint: string): string;
  clearPendingOperation(): void;
  /**
   * What `make` gives, made once per pending operation: while the same identifier stays pending
   * the first value is handed out again, so a retried operation sends exactly the same input.
   */
  keptForOperation<T>(operationId: string, make: () => Promise<T>): Promise<T>;
}

const KEPT_STEPS = 20;

interface Pending {
  fingerprint: string;
  operationId: string;
  kept?: Promise<unknown>;
}

/** The operation runner of one view: every campaign change is recorded in the hosted backend. */
export function useAdOperations(projectId: string | null | undefined, provider: AdProvider): AdOperations {
  const startOperation = useMutation<string>(api.adCampaigns.startOperation);
  const updateOperation = useMutation(api.adCampaigns.updateOperation);
  const pending = useRef<Pending | null>(null);

  const operationKeyFor = useCallback((fingerprint: string) => {
    if (pending.current?.fingerprint === fingerprint) return pending.current.operationId;
    const operationId = crypto.randomUUID();
    pending.current = { fingerprint, operationId };
    return operationId;
  }, []);

  const clearPendingOperation = useCallback(() => {
    pending.current = null;
  }, []);

  const keptForOperation = useCallback(<T,>(operationId: string, make: () => Promise<T>): Promise<T> => {
    const current = pending.current;
    if (!current || current.operationId !== operationId) return make();
    if (!current.kept) {
      const made = make();
      current.kept = made;
      // A failed preparation is not kept: the retry prepares again.
      made.catch(() => {
        if (pending.current === current && current.kept === made) delete current.kept;
      });
    }
    return current.kept as Promise<T>;
  }, []);

  const runOperation = useCallback(
    async <R,>({ operationId, campaignId, kind, run, onComplete }: RunOperationInput<R>): Promise<R> => {
      if (!projectId) throw new Error("Open a project first");
      const recordId = await startOperation({
        projectId,
        ...(campaignId ? { campaignId } : {}),
        provider,
        operationId,
        kind,
      });
      await updateOperation({ operationId: recordId, status: "running", completedSteps: [] });
      let result: R;
      try {
        result = await run();
      } catch (failure) {
        await updateOperation({ operationId: recordId, status: "failed", completedSteps: [], error: errorMessage(failure) });
        throw failure;
      }
      const completion = onComplete(result);
      await updateOperation({
        ...completion,
        operationId: recordId,
        status: "completed",
        completedSteps: completion.completedSteps.slice(0, KEPT_STEPS),
      });
      return result;
    },
    [projectId, provider, startOperation, updateOperation],
  );

  return { runOperation, operationKeyFor, clearPendingOperation, keptForOperation };
}
