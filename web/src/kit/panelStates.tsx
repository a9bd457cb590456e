// What a panel shows in place of its data when a call failed, and the progress of long work.
import type { ReactNode } from "react";
import { Button } from "./Button";
import { mergeClasses } from "./classes";
import { AlertIcon } from "./icons";
import { ProgressBar } from "./status";

/**
 * A panel whose call failed: the title says what is missing, the message why, and "Try again"
 * asks once more. Everything around it keeps working.
 */
export function FailedPanel({
  title,
  message,
  onRetry,
  retrying = false,
  className,
}: {
  title: string;
  message?: string | undefined;
  onRetry?: (() => void) | undefined;
  retrying?: boolean;
  className?: string;
}) {
  return (
    <div role="alert" className={mergeClasses("tv-failed-panel", className)}>
      <AlertIcon className="u-text-red" />
      <p className="tv-failed-panel-title">{title}</p>
      {message && <p className="tv-failed-panel-message">{message}</p>}
      {onRetry && (
        <Button variant="secondary" size="sm" loading={retrying} onClick={onRetry}>
          Try again
        </Button>
      )}
    </div>
  );
}

/** The whole percent of a share from 0 to 1. */
export const sharePercent = (share: number) => Math.round(Math.min(1, Math.max(0, Number.isFinite(share) ? share : 0)) * 100);

/** The spoken text changes in tenths, so a screen reader is not told every percent. */
const spokenPercent = (share: number) => Math.floor(sharePercent(share) / 10) * 10;

/**
 * Progress of an upload, publish, export or render: the bar, the phase, the share done and,
 * when the caller knows them, the bytes ("12 MB of 48 MB"). Changes are announced politely.
 */
export function ProgressMeter({
  share,
  phase,
  bytes,
  label,
  className,
}: {
  share: number;
  phase?: ReactNode;
  bytes?: string | undefined;
  label: string;
  className?: string;
}) {
  const percent = sharePercent(share);
  const phaseText = typeof phase === "string" ? phase : undefined;
  const spoken = [label, phaseText, `${spokenPercent(share)}%`].filter(Boolean).join(", ");
  return (
    <div className={mergeClasses("tv-progress-meter", className)}>
      <ProgressBar value={percent / 100} label={label} />
      <div className="tv-progress-meter-line" aria-hidden="true">
        {phase && <span className="tv-progress-meter-phase">{phase}</span>}
        <span className="tv-progress-meter-share">
          {percent}%{bytes ? ` · ${bytes}` : ""}
        </span>
      </div>
      <span className="u-sr-only" aria-live="polite" aria-atomic="true">
        {spoken}
      </span>
    </div>
  );
}
