// The rows of a publish plan: each change with what the store has and what is sent in its place.
import type { ReactNode } from "react";
import type { PublishPlan } from "../native/types";
import { DocumentIcon, ImageIcon } from "../shared/ui/icons";
import { AlertIcon, CheckIcon } from "../kit/icons";
import { Badge } from "../kit/status";

export function PlanChangeList({ children }: { children?: ReactNode }) {
  return <ul className="st-plan-list">{children}</ul>;
}

const shown = (text: string) => (text === "" ? "(empty)" : text);

export function PlanChangeRow({
  icon,
  title,
  detail,
  destructive,
  before,
  after,
}: {
  icon?: ReactNode;
  title: ReactNode;
  detail?: ReactNode;
  destructive?: boolean;
  before?: string | undefined;
  after?: string | undefined;
}) {
  return (
    <li className="st-plan-row">
      <span className="st-plan-icon">{icon}</span>
      <div className="st-plan-text">
        <div className="st-plan-title">{title}</div>
        {detail !== undefined && <div className="st-plan-detail">{detail}</div>}
        {before !== undefined && after !== undefined && (
          <div className="st-plan-compare">
            <div>
              <span className="st-plan-compare-label">Store</span>
              <pre className="st-plan-box">{shown(before)}</pre>
            </div>
            <div>
              <span className="st-plan-compare-label">Yours</span>
              <pre className="st-plan-box">{shown(after)}</pre>
            </div>
          </div>
        )}
      </div>
      {destructive ? (
        <Badge tone="amber" title="Overwrites what the store has now.">
          <AlertIcon /> Replaces
        </Badge>
      ) : (
        <span className="st-plan-ok">
          <CheckIcon />
          <span className="u-sr-only">Safe change</span>
        </span>
      )}
    </li>
  );
}

/** The plan's operations, or the line that says there is nothing to send to `remote`. */
export function PlanOperations({ plan, remote, title = (op) => op.summary }: { plan: PublishPlan; remote: string; title?: (op: PublishPlan["operations"][number]) => string }) {
  if (plan.operations.length === 0) return <p className="st-hint">Everything on {remote} already matches. Nothing to send.</p>;
  return (
    <PlanChangeList>
      {plan.operations.map((op) => (
        <PlanChangeRow
          key={op.id}
          icon={op.kind === "metadata_update" ? <DocumentIcon /> : <ImageIcon />}
          title={title(op)}
          detail={op.locale}
          destructive={op.destructive}
          before={op.before}
          after={op.after}
        />
      ))}
    </PlanChangeList>
  );
}
