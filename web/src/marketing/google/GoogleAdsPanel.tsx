import { useCallback, useState, type ReactNode } from "react";
import { api, useMutation } from "../../backend";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { openExternal } from "../../errors/openExternal";
import { Badge, Button, Card, CardHeader, Dialog, FailedPanel, RadioList, announce } from "../../kit";
import { useQueryState } from "../../backend/queryState";
import { failureMessage } from "../../errors/failure";
import { client } from "../../native/client";
import type * as T from "../../native/types/ads";
import { PREVIEW_NOTE, daysAgo, formatMoney, isoDate } from "../format";
import { CampaignRow, createdAnnouncement, LoadingState, MarketingFrame, MarketingToolbar, NoCampaigns, rowsInRange } from "../pieces";
import type { AdWorkspace, MarketingAsset, StoredCampaignImage } from "../records";
import { useAdWorkspace, useFirstSync, usePanelActions } from "../panelState";
import { prepareCampaignImage } from "./campaignImage";
import { GoogleAdsCampaignForm } from "./GoogleAdsCampaignForm";
import {
  campaignDraft,
  campaignUpdate,
  completion,
  initialGoogleAdsDraft,
  shouldReplaceAd,
  storedAssets,
  syncedRemote,
  upsertArgs,
  withStatus,
  type GoogleAdsFormDraft,
  type GoogleCampaignRecord,
  type GoogleConnection,
} from "./googleAds";

export interface GoogleAdsPanelProps {
  projectId: string;
  projectName: string;
  appId: string;
  credentialId: string;
  assets: MarketingAsset[];
  network: ReactNode;
  notice?: ReactNode;
}

const GOOGLE_CONSOLE = "https://ads.google.com/aw/campaigns";

type Workspace = AdWorkspace<GoogleConnection, GoogleCampaignRecord>;

/** The images of a save, each prepared from its project picture; all are prepared together. */
export function prepareImages(chosen: GoogleAdsFormDraft["images"], assets: readonly MarketingAsset[]): Promise<T.GoogleAdsImageInput[]> {
  return Promise.all(
    chosen.map((image) => {
      const asset = assets.find((a) => a.assetId === image.assetId);
      if (!asset) return Promise.reject(new Error("A selected campaign image is no longer available"));
      return prepareCampaignImage(asset, image.format);
    }),
  );
}

function customerBadge(c: T.GoogleAdsCustomer) {
  if (c.testAccount && !c.manager) return <Badge tone="green">Test client</Badge>;
  if (c.testAccount) return <Badge tone="green">Test manager</Badge>;
  return <Badge tone="slate">Production</Badge>;
}

const usable = (c: T.GoogleAdsCustomer) => c.testAccount && !c.manager;

export function GoogleAdsPanel({ projectId, projectName, appId, credentialId, assets, network, notice }: GoogleAdsPanelProps) {
  const { workspace, workspaceFailure, latest, bindConnection, markSynced, upsertCampaign, upsertMetrics, ops } = useAdWorkspace<Workspace>(
    projectId,
    "google_ads",
  );
  const replaceAssets = useMutation(api.adCampaigns.replaceAssets);

  const [customers, setCustomers] = useState<T.GoogleAdsCustomer[] | null>(null);
  const [customerId, setCustomerId] = useState("");
  const { busy, error, setError, act } = usePanelActions();
  const [form, setForm] = useState<{ editing: GoogleCampaignRecord | null } | null>(null);
  const [rangeDays, setRangeDays] = useState(30);

  const store = useCallback(
    (remote: T.GoogleAdsCampaignRemote) => {
      const connection = latest.current?.connection;
      if (!connection) throw new Error("Google Ads connection is missing");
      return upsertCampaign(upsertArgs(projectId, connection, remote));
    },
    [latest, projectId, upsertCampaign],
  );

  const findAccounts = () =>
    act("accounts", async () => {
      const found = await client.listGoogleAdsCustomers(credentialId);
      setCustomers(found);
      setCustomerId(found.find(usable)?.id ?? "");
    });

  const connect = () => {
    const customer = customers?.find((c) => c.id === customerId);
    if (!customer || !usable(customer)) return;
    void act("bind", async () => {
      await client.bindGoogleAdsProject({ projectId, credentialId });
      await bindConnection({
        projectId,
        accountName: customer.descriptiveName,
        currencyCode: customer.currencyCode,
        timeZone: customer.timeZone,
        appId,
        config: {
          kind: "google_ads",
          customerId: customer.id,
          ...(customer.loginCustomerId ? { loginCustomerId: customer.loginCustomerId } : {}),
          testAccount: customer.testAccount,
        },
      });
      setCustomers(null);
    });
  };

  const sync = useCallback(() => {
    const connection = latest.current?.connection;
    if (!connection || connection.config?.kind !== "google_ads") return Promise.resolve();
    return act("sync", async () => {
      const { customerId: customer, loginCustomerId } = connection.config;
      const remote = await client.listGoogleAdsCampaigns({
        credentialId,
        customerId: customer,
        ...(loginCustomerId ? { loginCustomerId } : {}),
        appId: connection.appId,
      });
      for (const campaign of remote) {
        const stored = latest.current?.campaigns.find((c) => c.remoteCampaignId === campaign.id);
        await store(syncedRemote(campaign, stored));
      }
      await markSynced({ connectionId: connection._id });
    });
  }, [act, credentialId, latest, markSynced, store]);

  const connection = workspace?.connection ?? null;
  useFirstSync(connection, sync);

  const login = connection?.config.loginCustomerId ? { loginCustomerId: connection.config.loginCustomerId } : {};

  const toggleStatus = (record: GoogleCampaignRecord) => {
    if (!connection) return;
    const status = record.status === "ENABLED" ? "PAUSED" : "ENABLED";
    void act(`status:${record._id}`, async () => {
      await ops.runOperation({
        operationId: crypto.randomUUID(),
        campaignId: record._id,
        kind: "status",
        run: async () => {
          await client.setGoogleAdsCampaignStatus({
            credentialId,
            customerId: connection.config.customerId,
            ...login,
            campaignResourceName: record.config.campaignResourceName,
            status,
          });
          await store(withStatus(record, status));
          return null;
        },
        onComplete: () => ({ completedSteps: ["status"], remoteCampaignResourceName: record.config.campaignResourceName }),
      });
    });
  };

  const refreshStats = (record: GoogleCampaignRecord) =>
    void act(`report:${record._id}`, async () => {
      if (!connection) return;
      const rows = await client.getGoogleAdsCampaignReport({
        credentialId,
        customerId: connection.config.customerId,
        ...login,
        campaignId: record.remoteCampaignId,
        startDate: isoDate(daysAgo(89)),
        endDate: isoDate(new Date()),
      });
      await upsertMetrics({ campaignId: record._id, rows });
    });

  const openForm = (editing: GoogleCampaignRecord | null) => {
    setError(null);
    ops.clearPendingOperation();
    setForm({ editing });
  };
  const closeForm = () => {
    ops.clearPendingOperation();
    setForm(null);
  };

  const submit = (draft: GoogleAdsFormDraft, initial: GoogleAdsFormDraft | null) =>
    void act("save", async () => {
      const conn = latest.current?.connection;
      if (!conn) throw new Error("Google Ads connection is missing");
      const editing = form?.editing ?? null;
      const operationId = ops.operationKeyFor(JSON.stringify(draft));
      const replaceAd = shouldReplaceAd(draft, editing ? initial : null);
      const ctx = { operationId, projectId, credentialId, appId, connection: conn };
      await ops.runOperation({
        operationId,
        ...(editing ? { campaignId: editing._id } : {}),
        kind: editing ? "update" : "create",
        run: async () => {
          const images = replaceAd ? await ops.keptForOperation(operationId, () => prepareImages(draft.images, assets)) : [];
          const result = editing
            ? await client.updateGoogleAdsCampaign(campaignUpdate(draft, images, ctx, editing, replaceAd))
            : await client.createGoogleAdsCampaign(campaignDraft(draft, images, ctx));
          const recordId = await store(result.campaign);
          if (replaceAd) await replaceAssets({ campaignId: recordId, assets: storedAssets(result.campaign) });
          return result;
        },
        onComplete: completion,
      });
      setForm(null);
      ops.clearPendingOperation();
      if (!editing) announce(createdAnnouncement(draft.name));
    });

  if (workspace === undefined) {
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={network} />}>
        {workspaceFailure ? <FailedPanel title="The campaigns could not load" message={workspaceFailure.message} onRetry={workspaceFailure.retry} /> : <LoadingState />}
      </MarketingFrame>
    );
  }

  const preview = (
    <Badge tone="amber" title={PREVIEW_NOTE}>
      Preview
    </Badge>
  );
  const errorNotice = error ? <ErrorNotice error={error} onDismiss={() => setError(null)} /> : null;

  if (!connection) {
    const chosen = customers?.find((c) => c.id === customerId);
    const action =
      customers === null ? (
        <Button size="sm" loading={busy === "accounts"} onClick={() => void findAccounts()}>
          Find accounts
        </Button>
      ) : (
        <Button size="sm" loading={busy === "bind"} disabled={!chosen || !usable(chosen)} onClick={connect}>
          Connect
        </Button>
      );
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={network} badges={preview} />}>
        {notice}
        {errorNotice}
        <Card className="mk-card mk-account">
          <CardHeader title="Google Ads account" hint="Only test client accounts can be connected. New campaigns are always created paused." actions={action} />
          {customers && customers.length > 0 && (
            <RadioList
              ariaLabel="Google Ads accounts"
              value={customerId}
              onChange={setCustomerId}
              options={customers.map((c) => ({
                value: c.id,
                title: c.descriptiveName,
                meta: [c.id, c.currencyCode, c.timeZone].join(" · "),
                trailing: customerBadge(c),
                disabled: !usable(c),
              }))}
            />
          )}
        </Card>
      </MarketingFrame>
    );
  }

  const currency = connection.currencyCode;
  const today = isoDate(new Date());
  const toolbar = (
    <MarketingToolbar
      network={network}
      badges={
        <>
          {preview}
          <Badge tone="slate" title={`${connection.currencyCode} · ${connection.timeZone}`}>
            {connection.accountName}
          </Badge>
        </>
      }
      range={{ days: rangeDays, onChange: setRangeDays }}
      sync={{ busy: busy === "sync", onSync: () => void sync() }}
      onNewCampaign={() => openForm(null)}
    />
  );
  const withMetrics = new Set(workspace.metrics.map((m) => m.campaignId));
  return (
    <MarketingFrame toolbar={toolbar}>
      {notice}
      {errorNotice}
      {workspace.campaigns.length === 0 ? (
        <NoCampaigns />
      ) : (
        workspace.campaigns.map((record) => (
          <CampaignRow
            key={record._id}
            campaign={record}
            metrics={rowsInRange(workspace.metrics, record._id, rangeDays, today)}
            currency={currency}
            busy={busy}
            subtitle={`${formatMoney(record.budgetMicros, currency)}/day · CPI ${formatMoney(record.targetCpaMicros ?? 0, currency)}`}
            badges={
              withMetrics.has(record._id) ? undefined : (
                <Badge tone="slate" title="Test accounts don't deliver ads.">
                  No data
                </Badge>
              )
            }
            consoleName="Google Ads"
            onOpenExternal={() => void openExternal(GOOGLE_CONSOLE)}
            onToggleStatus={() => toggleStatus(record)}
            onRefresh={() => refreshStats(record)}
            onEdit={() => openForm(record)}
          />
        ))
      )}
      {form && connection.config?.kind === "google_ads" && (
        <FormLoader
          editing={form.editing}
          projectName={projectName}
          appId={appId}
          currency={currency}
          assets={assets}
          error={error}
          saving={busy === "save"}
          onClose={closeForm}
          onSubmit={submit}
        />
      )}
    </MarketingFrame>
  );
}

interface FormLoaderProps {
  editing: GoogleCampaignRecord | null;
  projectName: string;
  appId: string;
  currency: string;
  assets: MarketingAsset[];
  error: string | null;
  saving: boolean;
  onClose: () => void;
  onSubmit: (draft: GoogleAdsFormDraft, initial: GoogleAdsFormDraft | null) => void;
}

/** The form, shown once an edited campaign's stored images have arrived. */
function FormLoader({ editing, projectName, assets, onSubmit, ...rest }: FormLoaderProps) {
  const { data: images, error: imagesError, retry } = useQueryState<StoredCampaignImage[]>(api.adCampaigns.campaignAssets, editing ? { campaignId: editing._id } : "skip");
  if (editing && imagesError !== undefined) {
    return (
      <Dialog title={editing.name} onClose={rest.onClose}>
        <FailedPanel title="The campaign's images could not load" message={failureMessage(imagesError)} onRetry={retry} />
      </Dialog>
    );
  }
  if (editing && images === undefined) return null;
  const initial = initialGoogleAdsDraft(projectName, editing, images ?? [], assets);
  return (
    <GoogleAdsCampaignForm
      {...rest}
      title={editing ? editing.name : null}
      initial={initial}
      assets={assets}
      onSubmit={(draft) => onSubmit(draft, editing ? initialGoogleAdsDraft(projectName, editing, images ?? [], assets) : null)}
    />
  );
}
