import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { failureText } from "../../errors/failure";
import { Badge, Button, Notice, PageHeader, Section, SettingsCard, SettingsRow, StatusDot, Switch, Tooltip } from "../../kit";
import { invokeCommand } from "../../native/invoke";
import { uiStore, useUiStore } from "../../store/uiStore";
import type { OperationRecord } from "../storeTools";
import { STATUS_LABELS } from "../service/labels";
import type { McpStore } from "../service/operations";
import {
  actionFailureText,
  agentOf,
  ASSISTANT_TEXTS as T,
  lastUsedText,
  newestFirst,
  TEST_CONNECTION_NAME,
  type Assistant,
  type McpConnection,
  type McpStatus,
} from "./texts";

export const STATUS_EVERY_MS = 5_000;
const AGENTS: Assistant[] = ["codex", "claude"];

/** The MCP section of the settings: the server switch, the agents' setups, other access and activity. */
export function AssistantSettings({ activity }: { activity: McpStore }) {
  const userId = useUiStore((s) => s.user?.id ?? null);
  const [status, setStatus] = useState<McpStatus | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const user = useRef(userId);
  user.current = userId;

  const read = useCallback(async (first: boolean) => {
    const asked = user.current;
    try {
      const answer = await invokeCommand<McpStatus>("mcp_status");
      if (asked && asked === uiStore.getState().user?.id && asked === user.current) setStatus(answer);
    } catch {
      if (first) setError(T.failed);
    }
  }, []);

  useEffect(() => {
    setStatus(null);
    if (!userId) return;
    void read(true);
    const timer = setInterval(() => void read(false), STATUS_EVERY_MS);
    return () => clearInterval(timer);
  }, [userId, read]);

  const act = async (work: () => Promise<string | null>) => {
    const asked = user.current;
    setBusy(true);
    setError(null);
    setSuccess(null);
    try {
      const done = await work();
      if (done && asked === uiStore.getState().user?.id) setSuccess(done);
      await read(false);
    } catch (failure) {
      setError(actionFailureText(failureText(failure)));
    } finally {
      setBusy(false);
    }
  };
  const configure = (args: Record<string, unknown>, done: string | null = null) =>
    act(async () => (await invokeCommand("mcp_configure", args), done));
  const connect = (assistant: Assistant) =>
    act(async () => {
      await invokeCommand("mcp_connect_assistant", { assistant });
      return assistant === "codex" ? T.codexConnected : T.claudeConnected;
    });
  const revoke = (id: string) => act(async () => (await invokeCommand("mcp_revoke", { id }), null));

  const connections = status?.connections ?? [];
  const others = connections.filter((c) => agentOf(c) === null);
  const badge = status?.running ? (
    <Badge tone="green">{T.running}</Badge>
  ) : (
    <Badge>{status?.enabled ? T.starting : T.disabled}</Badge>
  );
  const row = { status, busy, connect, revoke };

  return (
    <div className="tv-stack">
      <PageHeader title={T.title} hint={T.description} actions={badge} />
      <SettingsCard>
        <SettingsRow label={T.enabled} hint={`${T.scope} ${T.availability}`}>
          <Switch
            label={T.enabled}
            checked={status?.enabled ?? false}
            disabled={busy || status === null}
            onChange={(enabled) => void configure({ enabled })}
          />
        </SettingsRow>
      </SettingsCard>
      {(error || status?.error) && (
        <Notice
          tone="error"
          action={
            status?.error && (
              <Button variant="secondary" size="sm" disabled={busy} onClick={() => void configure({ enabled: true, port: 0 }, T.portChanged)}>
                {T.retry}
              </Button>
            )
          }
        >
          {error ?? T.unavailable}
        </Notice>
      )}
      {success && <Notice tone="success">{success}</Notice>}
      {AGENTS.map((agent) => {
        const own = connections.filter((c) => agentOf(c) === agent);
        return (
          <SettingsCard key={agent}>
            {(own.length > 0 ? own : [null]).map((c, i) => (
              <AgentRow key={c?.id ?? i} agent={agent} connection={c} {...row} />
            ))}
          </SettingsCard>
        );
      })}
      {others.length > 0 && (
        <Section title={`${T.otherAccess} (${others.length})`} collapsible defaultOpen={false}>
          {others.map((c) => {
            const test = c.name === TEST_CONNECTION_NAME;
            return (
              <SettingsRow key={c.id} label={test ? T.testAccess : c.name} hint={test ? T.testAccessHint : T.otherAccessHint}>
                <span className="tv-small tv-muted">{T.setupSaved}</span>{" "}
                <Button variant="danger" size="sm" disabled={busy} onClick={() => void revoke(c.id)}>
                  {T.removeAccess}
                </Button>
              </SettingsRow>
            );
          })}
        </Section>
      )}
      <Activity store={activity} />
    </div>
  );
}

interface RowProps {
  agent: Assistant;
  connection: McpConnection | null;
  status: McpStatus | null;
  busy: boolean;
  connect(agent: Assistant): Promise<void>;
  revoke(id: string): Promise<void>;
}

function AgentRow({ agent, connection: c, status, busy, connect, revoke }: RowProps) {
  const name = T[agent];
  const missing = !!c?.assistant && !c.setupOk;
  const [stateText, hint] =
    status === null
      ? [T.loading, T.savedHint]
      : !c
        ? [T.notSetUp, T.savedHint]
        : c.connected
          ? [T.connected, T.connectedHint]
          : missing
            ? [T.setupMissing, T.setupMissingHint]
            : c.assistant
              ? [T.setUp, T.setUpHint]
              : [T.setupSaved, T.savedHint];
  // The status says when a connection was last used, or null when it never was; a live one is in use now.
  const lastUsedAt = c?.lastUsedAt;
  const used = lastUsedAt === undefined || (c?.connected && !lastUsedAt) ? "" : ` · ${lastUsedText(lastUsedAt, Date.now())}`;
  const tone = c?.connected ? "green" : missing ? "amber" : "slate";
  const running = status?.running === true;
  const offerConnect = !c || missing || !c.assistant;
  const button = offerConnect && (
    <Button variant={missing ? "primary" : "secondary"} size="sm" disabled={!running || busy} onClick={() => void connect(agent)}>
      {missing ? T.setUpAgain : T.connect}
    </Button>
  );
  return (
    <SettingsRow
      label={
        <span className="tv-row tv-gap-xs">
          {name} {c && <StatusDot tone={tone} label={stateText} />}
        </span>
      }
      hint={hint.replace("{agent}", name)}
    >
      <span className="tv-small tv-muted">
        {stateText}
        {used}
      </span>{" "}
      {button && (running ? button : <Tooltip label={T.enableFirst}><span>{button}</span></Tooltip>)}
      {c && (
        <Button variant="danger" size="sm" disabled={busy} onClick={() => void revoke(c.id)}>
          {T.removeAccess}
        </Button>
      )}
    </SettingsRow>
  );
}

const STATUS_TONE: Record<OperationRecord["status"], "green" | "red" | "blue" | "slate"> = {
  completed: "green",
  failed: "red",
  unknown: "red",
  running: "blue",
  cancelled: "slate",
  awaiting_confirmation: "slate",
  ready: "slate",
};

const timeFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });

function Activity({ store }: { store: McpStore }) {
  const stored = useStore(store, (s) => s.operations);
  const operations = useMemo(() => newestFirst(stored), [stored]);
  const projects = useUiStore((s) => s.projects);
  return (
    <Section title={`${T.history} (${operations.length})`} collapsible defaultOpen={false}>
      {operations.length === 0 ? (
        <p className="tv-small tv-muted">{T.noHistory}</p>
      ) : (
        <ul className="mcp-activity" style={{ maxHeight: 320, overflowY: "auto", listStyle: "none", padding: 0 }}>
          {operations.map((r) => (
            <li key={r.id} className="tv-row tv-gap-xs">
              <StatusDot tone={STATUS_TONE[r.status]} />
              <span>{r.summary}</span>
              <span className="tv-muted">{projects.find((p) => p.id === r.projectId)?.name ?? ""}</span>
              <span className="tv-small tv-muted">{timeFormat.format(r.createdAt)}</span>
              <span className="tv-small">{STATUS_LABELS[r.status]}</span>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}
