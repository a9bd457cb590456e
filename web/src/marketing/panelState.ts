import { useCallback, useEffect, useRef, useState } from "react";
import { api, useMutation } from "../backend";
import { useQueryState } from "../backend/queryState";
import { failureMessage } from "../errors/failure";
import { daysAgo, errorMessage, isoDate } from "./format";
import type { AdProvider } from "./records";
import { useAdOperations } from "./useAdOperations";

/**
 * The busy key and error of a network view: `act` runs one action under its key, clears the
 * error when it starts and shows its failure as the displayed message; busy always ends.
 */
export function usePanelActions() {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const act = useCallback(async (key: string, work: () => Promise<void>) => {
    setBusy(key);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(null);
    }
  }, []);
  return { busy, error, setError, act };
}

/** Runs `sync` once for each connection seen without "lastSyncedAt" while the view is open. */
export function useFirstSync(connection: { _id: string; lastSyncedAt?: number } | null, sync: () => unknown) {
  const synced = useRef(new Set<string>());
  useEffect(() => {
    if (!connection || connection.lastSyncedAt !== undefined || synced.current.has(connection._id)) return;
    synced.current.add(connection._id);
    void sync();
  }, [connection, sync]);
}

/**
 * The live workspace of one network for the project (metrics from 89 days before the day the view
 * opened), the latest answer for work that outlives a render, the mutations both views call and
 * the operation runner.
 */
export function useAdWorkspace<W>(projectId: string, provider: AdProvider) {
  const [metricsStartDate] = useState(() => isoDate(daysAgo(89)));
  // A failed read is the panel's to show: the toolbar and the network switch keep working.
  const read = useQueryState<W>(api.adCampaigns.workspace, { projectId, provider, metricsStartDate });
  const workspace = read.data;
  const latest = useRef(workspace);
  latest.current = workspace;
  return {
    workspace,
    workspaceFailure: read.error === undefined ? null : { message: failureMessage(read.error), retry: read.retry },
    latest,
    bindConnection: useMutation(api.adCampaigns.bindConnection),
    markSynced: useMutation(api.adCampaigns.markConnectionSynced),
    upsertCampaign: useMutation<string>(api.adCampaigns.upsertCampaign),
    upsertMetrics: useMutation(api.adCampaigns.upsertDailyMetrics),
    ops: useAdOperations(projectId, provider),
  };
}
