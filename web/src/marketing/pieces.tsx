// The pieces both ad network views are built from: page frame, toolbar, states, badges, account
// rows, check-box groups and the campaign row with its summed statistics.
import { useId, type ReactNode } from "react";
import { Badge, Button, Checkbox, EmptyState, HelpHint, IconButton, Select, Tooltip } from "../kit";
import type { BadgeTone } from "../kit/status";
import { SpinnerIcon } from "../kit/icons";
import { PlusIcon, SyncIcon } from "./icons";
import { formatCount, formatMoney } from "./format";
import type { AdCampaignRecord, DailyMetric } from "./records";
import "./marketing.css";

export function MarketingFrame({ toolbar, children, bare = false }: { toolbar: ReactNode; children?: ReactNode; bare?: boolean }) {
  return (
    <div className="mk-page">
      <div className="mk-toolbar">{toolbar}</div>
      <div className={bare ? "mk-body" : "mk-body mk-body-limited"}>{children}</div>
    </div>
  );
}

export const DATE_RANGES = [
  { value: "7", label: "Last 7 days", key: "7d" },
  { value: "30", label: "Last 30 days", key: "30d" },
  { value: "90", label: "Last 90 days", key: "90d" },
] as const;

export interface MarketingToolbarProps {
  network: ReactNode;
  badges?: ReactNode;
  range?: { days: number; onChange: (days: number) => void };
  sync?: { busy: boolean; onSync: () => void };
  onNewCampaign?: () => void;
}

/** The network selector, badges and, when given, the range, sync and "New campaign" controls. */
export function MarketingToolbar({ network, badges, range, sync, onNewCampaign }: MarketingToolbarProps) {
  return (
    <div className="mk-toolbar-row">
      <div className="mk-toolbar-start">
        {network}
        {badges}
      </div>
      <div className="mk-toolbar-end">
        {range && (
          <Select aria-label="Date range" selectSize="sm" value={String(range.days)} onChange={(e) => range.onChange(Number(e.target.value))}>
            {DATE_RANGES.map((r) => (
              <option key={r.key} value={r.value}>
                {r.label}
              </option>
            ))}
          </Select>
        )}
        {sync && (
          <IconButton label="Sync campaigns" loading={sync.busy} onClick={sync.onSync}>
            <SyncIcon />
          </IconButton>
        )}
        {onNewCampaign && (
          <Button size="sm" onClick={onNewCampaign}>
            <PlusIcon size={14} /> New campaign
          </Button>
        )}
      </div>
    </div>
  );
}

export function LoadingState({ children = "Loading…" }: { children?: ReactNode }) {
  return (
    <div className="mk-center" role="status">
      <SpinnerIcon /> <span>{children}</span>
    </div>
  );
}

export function NoCampaigns() {
  return <div className="mk-card mk-empty-card">No campaigns yet</div>;
}

export function PromptState({ icon, title, hint, action }: { icon?: ReactNode; title: string; hint?: string; action?: ReactNode }) {
  return (
    <div className="mk-center">
      <EmptyState icon={icon} title={title} description={hint} action={action} />
    </div>
  );
}

export function HintBadge({ tone, hint, children }: { tone: BadgeTone; hint?: string; children: ReactNode }) {
  return (
    <Badge tone={tone} title={hint}>
      {children}
    </Badge>
  );
}

export interface CheckboxGroupProps {
  label: string;
  hint?: string;
  options: readonly { id: string; label: string }[];
  chosen: readonly string[];
  columns: 2 | 3;
  /** What is wrong with the choice, shown under it and read with the group. */
  error?: string | undefined;
  onChange: (chosen: string[]) => void;
}

/** What a screen reader is told once a new campaign exists: the dialog that made it is gone by then. */
export const createdAnnouncement = (name: string) => `Campaign ${name} created, paused.`;

/** Ticking appends the id, unticking removes it. */
export function CheckboxGroup({ label, hint, options, chosen, columns, error, onChange }: CheckboxGroupProps) {
  const id = useId();
  return (
    <div role="group" aria-labelledby={id} aria-describedby={error ? `${id}-error` : undefined} className="mk-group">
      <div className="tv-field-label-row">
        <span id={id} className="tv-field-label">
          {label}
        </span>
        {hint && <HelpHint text={hint} />}
      </div>
      <div className={`mk-checks mk-checks-${columns}`}>
        {options.map((o) => (
          <Checkbox
            key={o.id}
            label={o.label}
            checked={chosen.includes(o.id)}
            onChange={(on) => onChange(on ? [...chosen.filter((c) => c !== o.id), o.id] : chosen.filter((c) => c !== o.id))}
          />
        ))}
      </div>
      {error && (
        <p id={`${id}-error`} className="tv-field-error">
          {error}
        </p>
      )}
    </div>
  );
}

export interface CampaignTotals {
  impressions: number;
  clicks: number;
  costMicros: number;
  conversions: number;
  /** Cost per install in micros; null without conversions. */
  cpiMicros: number | null;
}

export function sumMetrics(rows: readonly DailyMetric[]): CampaignTotals {
  const t = rows.reduce(
    (acc, r) => ({
      impressions: acc.impressions + r.impressions,
      clicks: acc.clicks + r.clicks,
      costMicros: acc.costMicros + r.costMicros,
      conversions: acc.conversions + r.conversions,
    }),
    { impressions: 0, clicks: 0, costMicros: 0, conversions: 0 },
  );
  return { ...t, cpiMicros: t.conversions > 0 ? t.costMicros / t.conversions : null };
}

const STATUS_BADGES: Record<string, { label: string; tone: BadgeTone }> = {
  ENABLED: { label: "Enabled", tone: "green" },
  PAUSED: { label: "Paused", tone: "amber" },
  REMOVED: { label: "Removed", tone: "amber" },
};

export function statusBadge(status: string): { label: string; tone: BadgeTone } {
  return STATUS_BADGES[status] ?? { label: "Unknown", tone: "amber" };
}

export interface CampaignRowProps {
  campaign: AdCampaignRecord<unknown>;
  metrics: readonly DailyMetric[];
  currency: string;
  busy: string | null;
  subtitle: ReactNode;
  badges?: ReactNode;
  state?: { label: string; tone: BadgeTone };
  note?: string;
  consoleName: string;
  onOpenExternal: () => void;
  onToggleStatus: () => void;
  onRefresh: () => void;
  onEdit: () => void;
}

export function CampaignRow(props: CampaignRowProps) {
  const { campaign, metrics, currency, busy, subtitle, badges, state, note, consoleName } = props;
  const totals = sumMetrics(metrics);
  const badge = state ?? statusBadge(campaign.status);
  const managed = campaign.managed;
  return (
    <div className="mk-card mk-row" data-campaign={campaign._id}>
      <div className="mk-row-head">
        <div className="mk-row-title">
          <Tooltip label={managed ? "Edit" : `Open in ${consoleName}`}>
            <button type="button" className="mk-row-name" onClick={managed ? props.onEdit : props.onOpenExternal}>
              {campaign.name}
            </button>
          </Tooltip>
          <Badge tone={badge.tone}>{badge.label}</Badge>
          {!managed && (
            <Badge tone="slate" title={`Made in ${consoleName}. Change it there.`}>
              From {consoleName}
            </Badge>
          )}
          {badges}
        </div>
        <div className="mk-row-actions">
          <Button size="sm" variant="ghost" loading={busy === `report:${campaign._id}`} onClick={props.onRefresh}>
            Refresh stats
          </Button>
          {managed ? (
            <>
              <Button size="sm" variant="ghost" onClick={props.onEdit}>
                Edit
              </Button>
              <Button size="sm" variant="secondary" loading={busy === `status:${campaign._id}`} onClick={props.onToggleStatus}>
                {campaign.status === "ENABLED" ? "Pause" : "Enable"}
              </Button>
            </>
          ) : (
            <Button size="sm" variant="ghost" onClick={props.onOpenExternal}>
              Open in {consoleName}
            </Button>
          )}
        </div>
      </div>
      <div className="mk-row-subtitle">{subtitle}</div>
      {note && <div className="mk-row-note">{note}</div>}
      <dl className="mk-stats">
        <Stat label="Impressions" value={formatCount(totals.impressions)} />
        <Stat label="Clicks" value={formatCount(totals.clicks)} />
        <Stat label="Cost" value={formatMoney(totals.costMicros, currency)} />
        <Stat label="Installs" value={formatCount(totals.conversions)} />
        <Stat label="CPI" value={totals.cpiMicros === null ? "–" : formatMoney(totals.cpiMicros, currency)} />
      </dl>
    </div>
  );
}

function Stat({ label, value }: { label: string; value: string }) {
  return (
    <div className="mk-stat">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

/** The metrics rows of one campaign dated on or after (range − 1) days before today. */
export function rowsInRange(metrics: readonly DailyMetric[], campaignId: string, rangeDays: number, today: string): DailyMetric[] {
  const start = new Date(Date.parse(`${today}T00:00:00Z`) - (rangeDays - 1) * 86_400_000).toISOString().slice(0, 10);
  return metrics.filter((m) => m.campaignId === campaignId && m.date >= start);
}

/** A campaign form's footer: the first failed check or the error in red, else the saving note. */
export function FormFooter({ message, messageId, saving, primary, primaryDisabled, onCancel, onPrimary }: {
  message: string | null;
  /** The message's id, for the field it is about to point at (`aria-describedby`). */
  messageId?: string;
  saving: boolean;
  primary: string;
  primaryDisabled: boolean;
  onCancel: () => void;
  onPrimary: () => void;
}) {
  return (
    <div className="mk-footer">
      <span id={messageId} className={message ? "mk-footer-message is-error" : "mk-footer-message"} role={message ? "alert" : undefined}>
        {message ?? (saving ? "This can take a minute." : "")}
      </span>
      <div className="mk-footer-buttons">
        <Button variant="secondary" disabled={saving} onClick={onCancel}>
          Cancel
        </Button>
        <Button loading={saving} disabled={primaryDisabled} onClick={onPrimary}>
          {primary}
        </Button>
      </div>
    </div>
  );
}
