// The state of a running, finished or failed job: the publish dialogs' job view and the centred
// progress card of the builds view.
import type { ReactNode } from "react";
import { AlertIcon, CheckCircleIcon, SpinnerIcon } from "../kit/icons";
import { ProgressMeter } from "../kit/status";
import { progressWords, useSpokenProgress } from "../shared/ui/spokenProgress";
import "./progressViews.css";

export type JobViewState = "running" | "done" | "failed";

export function PublishJobView({
  state,
  title,
  detail,
  progress,
  error,
  actions,
}: {
  state: JobViewState;
  title: ReactNode;
  detail?: ReactNode;
  progress: number;
  error?: string | undefined;
  actions?: ReactNode;
}) {
  return (
    <div className={`st-job st-job-${state}`} role={state === "failed" ? "alert" : "status"}>
      <span className="st-job-icon">{state === "running" ? <SpinnerIcon /> : state === "done" ? <CheckCircleIcon /> : <AlertIcon />}</span>
      <h3 className="st-job-title">{title}</h3>
      {detail !== undefined && <p className="st-job-detail">{detail}</p>}
      {state !== "failed" && <ProgressMeter share={progress} label="Publish progress" announce={false} />}
      {error && <pre className="st-job-error">{error}</pre>}
      {actions && <div className="st-job-actions">{actions}</div>}
    </div>
  );
}

export type ProgressState = "running" | "done" | "failed";

/**
 * A centred card for a running, finished or failed run. The card itself is not live: only the
 * share and the phase are spoken, at most every few seconds, and the ending at once.
 */
export function ProgressCard({
  state,
  title,
  detail,
  phase,
  progress,
  error,
  actions,
}: {
  state: ProgressState;
  title: ReactNode;
  detail?: ReactNode;
  /** The step as spoken while running. */
  phase?: string | undefined;
  progress?: number;
  error?: string | null;
  actions?: ReactNode;
}) {
  const icon = state === "running" ? <SpinnerIcon size={28} className="tv-spin" /> : state === "done" ? <CheckCircleIcon size={28} /> : <AlertIcon size={28} />;
  const titleText = typeof title === "string" ? title : "Progress";
  const spoken = useSpokenProgress(progressWords(progress ?? 0, phase), state === "running" ? null : [titleText, error].filter(Boolean).join(": "));
  return (
    <div className="ps-progress-card" data-state={state}>
      <span className="u-sr-only" aria-live={state === "failed" ? "assertive" : "polite"} aria-atomic="true">
        {spoken}
      </span>
      <div className={`ps-progress-icon ps-progress-icon-${state}`}>{icon}</div>
      <p className="ps-progress-title">{title}</p>
      {detail && <p className="ps-progress-detail">{detail}</p>}
      {state !== "failed" && <ProgressMeter share={progress ?? 0} label={titleText} announce={false} />}
      {error && <pre className="ps-progress-error">{error}</pre>}
      {actions && <div className="tv-actions ps-progress-actions">{actions}</div>}
    </div>
  );
}
