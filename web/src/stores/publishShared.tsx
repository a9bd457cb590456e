import type { ReactNode } from "react";
import { AlertIcon, CheckCircleIcon, SpinnerIcon } from "../kit/icons";
import { ProgressBar } from "../kit/status";
import "./publishShared.css";

export type ProgressState = "running" | "done" | "failed";

/** A centred card for a running, finished or failed run. */
export function ProgressCard({
  state,
  title,
  detail,
  progress,
  error,
  actions,
}: {
  state: ProgressState;
  title: ReactNode;
  detail?: ReactNode;
  progress?: number;
  error?: string | null;
  actions?: ReactNode;
}) {
  const icon = state === "running" ? <SpinnerIcon size={28} className="tv-spin" /> : state === "done" ? <CheckCircleIcon size={28} /> : <AlertIcon size={28} />;
  return (
    <div className="ps-progress-card" role="status" data-state={state}>
      <div className={`ps-progress-icon ps-progress-icon-${state}`}>{icon}</div>
      <p className="ps-progress-title">{title}</p>
      {detail && <p className="ps-progress-detail">{detail}</p>}
      {state !== "failed" && <ProgressBar value={progress ?? 0} label={typeof title === "string" ? title : undefined} />}
      {error && <pre className="ps-progress-error">{error}</pre>}
      {actions && <div className="tv-actions ps-progress-actions">{actions}</div>}
    </div>
  );
}

const PHASES: Record<string, string> = {
  uploading_build: "uploading the build",
  apple_processing: "Apple is checking the build",
  validating: "checking your changes",
  editing: "updating store texts",
  uploading: "uploading screenshots",
  committing: "finishing on Google Play",
};

/** The words for a job's phase. */
export function jobPhaseLabel(phase: string): string {
  return Object.hasOwn(PHASES, phase) ? PHASES[phase]! : phase.replaceAll("_", " ");
}
