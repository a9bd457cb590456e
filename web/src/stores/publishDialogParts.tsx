// The frame of both stores' publish dialogs: its sections, the readiness line, the error notice and
// the footer with its confirmation.
import type { ReactNode } from "react";
import type { PublishPlan } from "../native/types";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { SpinnerIcon } from "../kit/icons";
import { Badge, Notice } from "../kit/status";

export function PublishSections({ children }: { children?: ReactNode }) {
  return <div className="st-publish-sections">{children}</div>;
}

export function PublishReadiness({ loading, ready, summary, issues }: { loading: boolean; ready: boolean; summary?: ReactNode; issues: readonly string[] }) {
  return (
    <div className="st-readiness">
      <div className="st-readiness-row">
        {loading ? (
          <Badge tone="slate">
            <SpinnerIcon /> Checking
          </Badge>
        ) : ready ? (
          <Badge tone="green">Ready</Badge>
        ) : (
          <Badge tone="red">Fix first</Badge>
        )}
        {!loading && summary !== undefined && <span className="st-readiness-summary">{summary}</span>}
      </div>
      {issues.length > 0 && (
        <Notice tone="error">
          {issues.map((issue) => (
            <div key={issue}>{issue}</div>
          ))}
        </Notice>
      )}
    </div>
  );
}

export function PublishErrorNotice({
  error,
  store,
  rechecking,
  onRecheck,
  onDismiss,
}: {
  error: unknown;
  store: string;
  rechecking: boolean;
  onRecheck: () => void;
  onDismiss?: () => void;
}) {
  const text = failureMessage(error);
  if (text.includes("REMOTE_CHANGED")) {
    return (
      <Notice
        tone="warning"
        action={
          <Button variant="secondary" size="sm" loading={rechecking} disabled={rechecking} onClick={onRecheck}>
            Check again
          </Button>
        }
      >
        {store} changed while you were reviewing.
      </Notice>
    );
  }
  return <ErrorNotice error={error} {...(onDismiss ? { onDismiss } : {})} />;
}

export function PublishConfirmCheck({ checked, onChange, disabled }: { checked: boolean; onChange: (checked: boolean) => void; disabled?: boolean }) {
  return <Checkbox label="I checked these changes" checked={checked} onChange={onChange} disabled={disabled ?? false} />;
}

/** The publish dialog's footer: "Check changes" before a plan, the confirmation and "Publish" with one. */
export function PublishFooter({
  plan,
  confirmed,
  onConfirmed,
  busy,
  statusText,
  ready,
  onCancel,
  onCheck,
  onPublish,
}: {
  plan: PublishPlan | null;
  confirmed: boolean;
  onConfirmed: (checked: boolean) => void;
  busy: "prepare" | "execute" | "retry" | null;
  statusText: string | null;
  ready: boolean;
  onCancel: () => void;
  onCheck: () => void;
  onPublish: () => void;
}) {
  const empty = plan !== null && plan.operations.length === 0;
  return (
    <>
      {plan && !empty ? (
        <PublishConfirmCheck checked={confirmed} onChange={onConfirmed} disabled={busy !== null} />
      ) : (
        <span className="st-status-text" role="status">
          {statusText ?? ""}
        </span>
      )}
      <Button variant="secondary" onClick={onCancel}>
        Cancel
      </Button>
      {plan ? (
        <Button disabled={empty || !confirmed || busy !== null} loading={busy === "execute"} onClick={onPublish}>
          {empty ? "Nothing to publish" : "Publish"}
        </Button>
      ) : (
        <Button disabled={!ready || busy !== null} loading={busy === "prepare"} onClick={onCheck}>
          Check changes
        </Button>
      )}
    </>
  );
}
