import { useCallback, useState, type ReactNode } from "react";
import { api, useMutation } from "../../backend";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { openExternal } from "../../errors/openExternal";
import { Badge, Button, Card, CardHeader, Dialog, FailedPanel, Field, RadioList, TextInput, Tooltip, announce, confirmDialog } from "../../kit";
import { useQueryState } from "../../backend/queryState";
import { failureMessage } from "../../errors/failure";
import { client } from "../../native/client";
import type * as T from "../../native/types/ads";
import { daysAgo, exactMicros, formatMoney, isoDate } from "../format";
import { CampaignRow, createdAnnouncement, LoadingState, MarketingFrame, MarketingToolbar, NoCampaigns, rowsInRange } from "../pieces";
import type { AdWorkspace, StoredKeyword } from "../records";
import { useAdWorkspace, useFirstSync, usePanelActions } from "../panelState";
import { AppleAdsCampaignDialog } from "./AppleAdsCampaignDialog";
import {
  campaignDraft,
  campaignSubtitle,
  campaignUpdate,
  connectionConfig,
  keywordRows,
  preselectOrg,
  servingState,
  statusUpsertArgs,
  upsertArgs,
  type AppleCampaignRecord,
  type AppleConnection,
  type DialogValues,
} from "./appleAds";

export interface AppleSearchAdsPanelProps {
  projectId: string;
  projectName: string;
  appId: string;
  credentialId: string;
  network: ReactNode;
  notice?: ReactNode;
}

const APPLE_CONSOLE = "https://app-ads.apple.com/cm/app";

function accountBadge(paymentModel: string | undefined) {
  return paymentModel ? (
    <Badge tone="amber" title="Has a payment method. Enabled campaigns spend real money.">
      Live
    </Badge>
  ) : (
    <Badge tone="green" title="No payment method, so campaigns never spend.">
      Safe mode
    </Badge>
  );
}

type Workspace = AdWorkspace<AppleConnection, AppleCampaignRecord>;

export function AppleSearchAdsPanel({ projectId, projectName, appId, credentialId, network, notice }: AppleSearchAdsPanelProps) {
  const { workspace, workspaceFailure, latest, bindConnection, markSynced, upsertCampaign, upsertMetrics, ops } = useAdWorkspace<Workspace>(
    projectId,
    "apple_search_ads",
  );
  const upsertKeywords = useMutation(api.adCampaigns.upsertKeywords);

  const [orgs, setOrgs] = useState<T.AppleAdsOrg[] | null>(null);
  const [orgId, setOrgId] = useState("");
  const [limit, setLimit] = useState("20");
  const { busy, error, setError, act } = usePanelActions();
  const [dialog, setDialog] = useState<{ editing: AppleCampaignRecord | null } | null>(null);
  const [rangeDays, setRangeDays] = useState(30);

  const findAccounts = () =>
    act("orgs", async () => {
      const found = await client.listAppleAdsOrgs(credentialId);
      setOrgs(found);
      setOrgId(preselectOrg(found));
    });

  const connect = () =>
    act("bind", async () => {
      const org = orgs?.find((o) => o.orgId === orgId);
      if (!org) return;
      await client.bindAppleAdsProject({ projectId, credentialId });
      await bindConnection({
        projectId,
        accountName: org.orgName,
        currencyCode: org.currency,
        timeZone: org.timeZone,
        appId,
        config: connectionConfig(org, limit),
      });
      setOrgs(null);
    });

  const sync = useCallback(
    () =>
      act("sync", async () => {
        const ws = latest.current;
        const connection = ws?.connection;
        if (!connection) throw new Error("Apple Ads connection is missing");
        const remote = await client.listAppleAdsCampaigns({ credentialId, orgId: connection.config.orgId, adamId: connection.appId });
        for (const campaign of remote) {
          const stored = latest.current?.campaigns.find((c) => c.remoteCampaignId === campaign.id);
          await upsertCampaign(upsertArgs(projectId, connection, campaign, Boolean(stored?.managed) || campaign.managed));
        }
        await markSynced({ connectionId: connection._id });
      }),
    [act, credentialId, latest, markSynced, projectId, upsertCampaign],
  );

  const connection = workspace?.connection ?? null;
  useFirstSync(connection, sync);

  const toggleStatus = async (record: AppleCampaignRecord) => {
    if (!connection) return;
    const status = record.status === "ENABLED" ? "PAUSED" : "ENABLED";
    if (status === "ENABLED") {
      const live = Boolean(connection.config.paymentModel);
      const ok = await confirmDialog({
        title: `Enable ${record.name}?`,
        message: live
          ? `It starts spending up to ${formatMoney(exactMicros(record.config.dailyBudgetAmount), record.currencyCode || connection.currencyCode)} a day.`
          : "This account has no payment method, so it will not spend.",
        confirmLabel: "Enable",
        destructive: live,
      });
      if (!ok) return;
    }
    await act(`status:${record._id}`, async () => {
      await ops.runOperation({
        operationId: crypto.randomUUID(),
        campaignId: record._id,
        kind: "status",
        run: async () => {
          await client.setAppleAdsCampaignStatus({ credentialId, orgId: connection.config.orgId, campaignId: record.remoteCampaignId, status });
          await upsertCampaign(statusUpsertArgs(projectId, record, status));
          return null;
        },
        onComplete: () => ({ completedSteps: ["status"] }),
      });
    });
  };

  const refreshStats = (record: AppleCampaignRecord) =>
    act(`report:${record._id}`, async () => {
      if (!connection) return;
      const rows = await client.getAppleAdsCampaignReport({
        credentialId,
        orgId: connection.config.orgId,
        campaignId: record.remoteCampaignId,
        startDate: isoDate(daysAgo(89)),
        endDate: isoDate(new Date()),
      });
      await upsertMetrics({ campaignId: record._id, rows });
    });

  const openDialog = (editing: AppleCampaignRecord | null) => {
    setError(null);
    ops.clearPendingOperation();
    setDialog({ editing });
  };

  const save = (values: DialogValues) =>
    act("save", async () => {
      if (!connection) throw new Error("Apple Ads connection is missing");
      const editing = dialog?.editing ?? null;
      const operationId = ops.operationKeyFor(JSON.stringify(values));
      const ctx = { operationId, projectId, credentialId, appId, connection };
      await ops.runOperation({
        operationId,
        ...(editing ? { campaignId: editing._id } : {}),
        kind: editing ? "update" : "create",
        run: async () => {
          const result = editing
            ? await client.updateAppleAdsCampaign(campaignUpdate(values, ctx, editing))
            : await client.createAppleAdsCampaign(campaignDraft(values, ctx));
          const recordId = await upsertCampaign(upsertArgs(projectId, connection, result.campaign, true));
          const rows = keywordRows(result);
          if (rows.length > 0) await upsertKeywords({ campaignId: recordId, rows });
          return result;
        },
        onComplete: (result) => ({ completedSteps: result.completedSteps }),
      });
      setDialog(null);
      ops.clearPendingOperation();
      if (!editing) announce(createdAnnouncement(values.name.trim()));
    });

  if (workspace === undefined) {
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={network} />}>
        {workspaceFailure ? <FailedPanel title="The campaigns could not load" message={workspaceFailure.message} onRetry={workspaceFailure.retry} /> : <LoadingState />}
      </MarketingFrame>
    );
  }

  const errorNotice = error ? <ErrorNotice error={error} onDismiss={() => setError(null)} /> : null;
  if (!connection) {
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={network} />}>
        {notice}
        {errorNotice}
        <AccountCard
          orgs={orgs}
          orgId={orgId}
          limit={limit}
          busy={busy}
          onOrg={setOrgId}
          onLimit={setLimit}
          onFind={() => void findAccounts()}
          onConnect={() => void connect()}
        />
      </MarketingFrame>
    );
  }

  const today = isoDate(new Date());
  const toolbar = (
    <MarketingToolbar
      network={network}
      badges={
        <>
          <Badge tone="slate" title={`${connection.currencyCode} · ${connection.timeZone}`}>
            {connection.accountName}
          </Badge>
          {accountBadge(connection.config.paymentModel)}
        </>
      }
      range={{ days: rangeDays, onChange: setRangeDays }}
      sync={{ busy: busy === "sync", onSync: () => void sync() }}
      onNewCampaign={() => openDialog(null)}
    />
  );
  return (
    <MarketingFrame toolbar={toolbar}>
      {notice}
      {errorNotice}
      {workspace.campaigns.length === 0 ? (
        <NoCampaigns />
      ) : (
        workspace.campaigns.map((record) => {
          const currency = record.currencyCode || connection.currencyCode;
          const subtitle = campaignSubtitle(record, currency);
          const { state, note } = servingState(record.config.servingStateReasons ?? []);
          return (
            <CampaignRow
              key={record._id}
              campaign={record}
              metrics={rowsInRange(workspace.metrics, record._id, rangeDays, today)}
              currency={currency}
              busy={busy}
              subtitle={subtitle.tooltip ? <Tooltip label={subtitle.tooltip}><span tabIndex={0}>{subtitle.text}</span></Tooltip> : subtitle.text}
              state={state}
              note={note}
              consoleName="Apple Ads"
              onOpenExternal={() => void openExternal(APPLE_CONSOLE)}
              onToggleStatus={() => void toggleStatus(record)}
              onRefresh={() => void refreshStats(record)}
              onEdit={() => openDialog(record)}
            />
          );
        })
      )}
      {dialog && (
        <DialogLoader
          projectName={projectName}
          appId={appId}
          currency={connection.currencyCode}
          editing={dialog.editing}
          limitMicros={connection.config.dailyBudgetCeilingMicros}
          error={error}
          saving={busy === "save"}
          onClose={() => setDialog(null)}
          onSave={(values) => void save(values)}
        />
      )}
    </MarketingFrame>
  );
}

type DialogLoaderProps = Omit<Parameters<typeof AppleAdsCampaignDialog>[0], "record" | "keywords"> & { editing: AppleCampaignRecord | null };

/** The dialog, shown once the edited campaign's stored keywords have loaded. */
function DialogLoader({ editing, ...rest }: DialogLoaderProps) {
  const { data: keywords, error, retry } = useQueryState<StoredKeyword[]>(api.adCampaigns.campaignKeywords, editing ? { campaignId: editing._id } : "skip");
  if (editing && error !== undefined) {
    return (
      <Dialog title={editing.name} onClose={rest.onClose}>
        <FailedPanel title="The campaign's keywords could not load" message={failureMessage(error)} onRetry={retry} />
      </Dialog>
    );
  }
  if (editing && keywords === undefined) return null;
  return <AppleAdsCampaignDialog {...rest} record={editing} keywords={keywords ?? null} />;
}

interface AccountCardProps {
  orgs: T.AppleAdsOrg[] | null;
  orgId: string;
  limit: string;
  busy: string | null;
  onOrg: (id: string) => void;
  onLimit: (text: string) => void;
  onFind: () => void;
  onConnect: () => void;
}

function AccountCard({ orgs, orgId, limit, busy, onOrg, onLimit, onFind, onConnect }: AccountCardProps) {
  const action =
    orgs === null ? (
      <Button size="sm" loading={busy === "orgs"} onClick={onFind}>
        Find accounts
      </Button>
    ) : (
      <Button size="sm" loading={busy === "bind"} disabled={!orgId} onClick={onConnect}>
        Connect
      </Button>
    );
  return (
    <Card className="mk-card mk-account">
      <CardHeader title="Apple Ads account" hint="New campaigns are always created paused." actions={action} />
      {orgs && orgs.length > 0 && (
        <RadioList
          ariaLabel="Apple Ads organisations"
          value={orgId}
          onChange={onOrg}
          options={orgs.map((o) => ({
            value: o.orgId,
            title: o.orgName,
            meta: `${o.orgId} · ${o.currency} · ${o.timeZone}`,
            trailing: accountBadge(o.paymentModel),
          }))}
        />
      )}
      <Field label="Daily budget limit" hint="No campaign in this project can go above it.">
        <TextInput type="number" min={1} step={1} inputMode="numeric" value={limit} onChange={(e) => onLimit(e.target.value.replace(/\D/g, ""))} />
      </Field>
    </Card>
  );
}
