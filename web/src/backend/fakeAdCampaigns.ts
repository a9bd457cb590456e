// In-memory ad-campaign rows for the fake backend: the project's connection per network, the
// campaigns mirrored from the networks, their keywords, images and daily metrics, and the
// operation log, with handlers by wire name.
import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";

type Row = Record<string, unknown> & { _id: string };

export interface AdCampaignStore {
  connections: Row[];
  campaigns: Row[];
  keywords: Map<string, Row[]>;
  assets: Map<string, Row[]>;
  metrics: Row[];
  operations: Row[];
}

export function createAdCampaignStore(): { store: AdCampaignStore; handlers: FakeHandlers } {
  let next = 0;
  const newId = (prefix: string) => `${prefix}_${++next}`;
  const store: AdCampaignStore = { connections: [], campaigns: [], keywords: new Map(), assets: new Map(), metrics: [], operations: [] };

  const connectionOf = (args: Args) =>
    store.connections.find((c) => c.projectId === args.projectId && c.provider === args.provider) ?? null;
  const providerOf = (config: unknown) => ((config as { kind?: string } | undefined)?.kind === "google_ads" ? "google_ads" : "apple_search_ads");
  const byId = (rows: Row[], id: unknown, what: string) => {
    const row = rows.find((r) => r._id === id);
    if (!row) throw new Error(`${what} not found`);
    return row;
  };

  const handlers: FakeHandlers = {
    queries: {
      "adCampaigns:workspace": (args) => {
        const connection = connectionOf(args);
        const campaigns = connection ? store.campaigns.filter((c) => c.connectionId === connection._id) : [];
        const ids = new Set(campaigns.map((c) => c._id));
        const start = typeof args.metricsStartDate === "string" ? args.metricsStartDate : "";
        const metrics = store.metrics.filter((m) => ids.has(m.campaignId as string) && String(m.date) >= start);
        return structuredClone({ connection, campaigns, metrics });
      },
      "adCampaigns:campaignKeywords": (args) => structuredClone(store.keywords.get(String(args.campaignId)) ?? []),
      "adCampaigns:campaignAssets": (args) => structuredClone(store.assets.get(String(args.campaignId)) ?? []),
    },
    mutations: {
      "adCampaigns:bindConnection": (args) => {
        const provider = providerOf(args.config);
        store.connections = store.connections.filter((c) => !(c.projectId === args.projectId && c.provider === provider));
        const row: Row = { _id: newId("adConnection"), ...structuredClone(args), provider };
        store.connections.push(row);
        return row._id;
      },
      "adCampaigns:markConnectionSynced": (args) => {
        byId(store.connections, args.connectionId, "Connection").lastSyncedAt = Date.now();
        return null;
      },
      "adCampaigns:upsertCampaign": (args) => {
        const found = store.campaigns.find((c) => c.connectionId === args.connectionId && c.remoteCampaignId === args.remoteCampaignId);
        const fields = structuredClone(args);
        delete fields.projectId;
        if (found) {
          for (const key of Object.keys(found)) if (key !== "_id" && !(key in fields)) delete found[key];
          Object.assign(found, fields);
          return found._id;
        }
        const row: Row = { _id: newId("adCampaign"), ...fields };
        store.campaigns.push(row);
        return row._id;
      },
      "adCampaigns:upsertKeywords": (args) => {
        byId(store.campaigns, args.campaignId, "Campaign");
        store.keywords.set(String(args.campaignId), structuredClone(args.rows as Row[]));
        return null;
      },
      "adCampaigns:replaceAssets": (args) => {
        byId(store.campaigns, args.campaignId, "Campaign");
        store.assets.set(String(args.campaignId), structuredClone(args.assets as Row[]));
        return null;
      },
      "adCampaigns:upsertDailyMetrics": (args) => {
        byId(store.campaigns, args.campaignId, "Campaign");
        for (const row of args.rows as Row[]) {
          const fields = { ...structuredClone(row), campaignId: args.campaignId };
          const found = store.metrics.find((m) => m.campaignId === args.campaignId && m.date === row.date);
          if (found) Object.assign(found, fields);
          else store.metrics.push({ ...fields, _id: newId("adMetric") });
        }
        return null;
      },
      "adCampaigns:startOperation": (args) => {
        const row: Row = { _id: newId("adOperation"), ...structuredClone(args), status: "started", completedSteps: [] };
        store.operations.push(row);
        return row._id;
      },
      "adCampaigns:updateOperation": (args) => {
        const { operationId, ...fields } = structuredClone(args);
        Object.assign(byId(store.operations, operationId, "Operation"), fields);
        return null;
      },
    },
  };
  return { store, handlers };
}
