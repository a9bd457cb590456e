import { useId, useRef, useState, type ReactNode } from "react";
import { Button } from "./Button";
import { mergeClasses } from "./classes";
import { AlertIcon, CheckCircleIcon, CheckIcon, SpinnerIcon } from "./icons";
import type { Side } from "./placement";
import { Tooltip } from "./Tooltip";
import { useClearCorner } from "./toastPlace";

export type NoticeTone = "info" | "success" | "warning" | "error";

export function Notice({
  tone = "info",
  action,
  onDismiss,
  className,
  children,
}: {
  tone?: NoticeTone;
  action?: ReactNode;
  onDismiss?: () => void;
  className?: string;
  children?: ReactNode;
}) {
  const textId = useId();
  return (
    <div role={tone === "error" ? "alert" : "status"} className={mergeClasses("tv-notice", `tv-notice-${tone}`, className)}>
      <div id={textId} className="tv-notice-text">
        {children}
      </div>
      {(action || onDismiss) && (
        <div className="tv-actions">
          {action}
          {onDismiss && <DismissButton what={textId} onDismiss={onDismiss} />}
        </div>
      )}
    </div>
  );
}

/**
 * "Dismiss", named with what it dismisses (the element `what` names): two notices on one view
 * each have their own, and a voice command "click Dismiss" still begins the name.
 */
function DismissButton({ what, onDismiss }: { what: string; onDismiss: () => void }) {
  const id = useId();
  return (
    <Button id={id} aria-labelledby={`${id} ${what}`} variant="ghost" size="sm" className="tv-btn-xs" onClick={onDismiss}>
      Dismiss
    </Button>
  );
}

/** Toasts in a corner of the window; they go to another corner, or step aside, rather than cover the focused control. */
export function ToastStack({ children }: { children?: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const corner = useClearCorner(ref);
  return <div ref={ref} className={mergeClasses("tv-toast-stack", corner !== "bottom-right" && `is-${corner}`)}>{children}</div>;
}

export type ToastTone = "running" | "success" | "error";

export function Toast({
  tone,
  title,
  text,
  action,
  progress,
  onDismiss,
}: {
  tone: ToastTone;
  title: ReactNode;
  text?: ReactNode;
  action?: ReactNode;
  progress?: number;
  onDismiss?: () => void;
}) {
  const [expanded, setExpanded] = useState(false);
  const titleId = useId();
  const plainTitle = typeof title === "string" ? title : undefined;
  const plainText = typeof text === "string" ? text : undefined;
  const canExpand = tone === "error" && (plainTitle !== undefined || plainText !== undefined);
  const toggle = canExpand ? () => setExpanded((x) => !x) : undefined;
  const percent = progress === undefined ? undefined : Math.round(Math.min(1, Math.max(0, progress)) * 100);
  return (
    <div role={tone === "error" ? "alert" : "status"} className={mergeClasses("tv-toast", `tv-toast-${tone}`, expanded && "is-expanded")}>
      <span className="tv-toast-icon">
        {tone === "running" ? <SpinnerIcon /> : tone === "success" ? <CheckCircleIcon /> : <AlertIcon />}
      </span>
      <div className="tv-toast-body">
        <div id={titleId} className="tv-toast-title" title={expanded ? undefined : plainTitle} onClick={toggle}>
          {title}
        </div>
        {text !== undefined && (
          <div className="tv-toast-text" title={expanded ? undefined : plainText} onClick={toggle}>
            {text}
          </div>
        )}
        {action && <div className="tv-actions">{action}</div>}
      </div>
      {onDismiss && <DismissButton what={titleId} onDismiss={onDismiss} />}
      {percent !== undefined && (
        <>
          <span className="tv-toast-share" aria-hidden="true">
            {percent}%
          </span>
          <div className="tv-toast-progress" role="progressbar" aria-label={plainTitle ?? "Progress"} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div style={{ width: `${percent}%` }} />
          </div>
        </>
      )}
    </div>
  );
}

/** The fill of a determinate bar in percent: never under 4, never over 100. */
export const progressFill = (value: number) => Math.min(100, Math.max(4, value * 100));

export function ProgressBar({ value, label, className }: { value?: number; label?: string; className?: string }) {
  const determinate = value !== undefined && Number.isFinite(value);
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={determinate ? Math.round(Math.min(1, Math.max(0, value)) * 100) : undefined}
      className={mergeClasses("tv-progress", !determinate && "is-indeterminate", className)}
    >
      <div className="tv-progress-fill" style={determinate ? { width: `${progressFill(value)}%` } : undefined} />
    </div>
  );
}

export type BadgeTone = "slate" | "blue" | "green" | "amber" | "red";

export function Badge({ tone = "slate", title, children }: { tone?: BadgeTone; title?: string; children?: ReactNode }) {
  const badge = <span className={`tv-badge tv-badge-${tone}`}>{children}</span>;
  return title ? <Tooltip label={title}>{badge}</Tooltip> : badge;
}

/** A coloured dot; with `label`, the state it shows is also read out, so it never rests on colour alone. */
export function StatusDot({ tone, label }: { tone: "green" | "amber" | "red" | "slate" | "blue"; label?: string }) {
  const dot = <span className={`tv-dot tv-dot-${tone}`} aria-hidden="true" />;
  if (!label) return dot;
  return (
    <>
      {dot}
      <span className="u-sr-only">{label}</span>
    </>
  );
}

export type SaveState = "saved" | "saving" | "invalid" | "conflict" | "error";

export const SAVE_STATE_LABELS: Record<SaveState, string> = {
  saved: "Saved",
  saving: "Saving…",
  invalid: "Needs fixing",
  conflict: "Changed elsewhere",
  error: "Not saved",
};

export function saveStateTooltip(state: SaveState, message?: string): string {
  return message ? `${SAVE_STATE_LABELS[state]}: ${message}` : SAVE_STATE_LABELS[state];
}

export function SaveStateIndicator({ state, message, tooltipSide }: { state: SaveState; message?: string; tooltipSide?: Side }) {
  const icon =
    state === "saved" ? <CheckIcon className="u-text-green" /> : state === "saving" ? <SpinnerIcon /> : <AlertIcon className={state === "invalid" ? "u-text-amber" : "u-text-red"} />;
  return (
    <Tooltip label={saveStateTooltip(state, message)} side={tooltipSide}>
      <span role="status" aria-label={SAVE_STATE_LABELS[state]} tabIndex={0} className="tv-save-state">
        {icon}
      </span>
    </Tooltip>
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
  announce = true,
  className,
}: {
  share: number;
  phase?: ReactNode;
  bytes?: string | undefined;
  label: string;
  /** False inside a region that is already live: its words are then read as part of that region. */
  announce?: boolean;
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
      <span className="u-sr-only" {...(announce ? { "aria-live": "polite" as const, "aria-atomic": true } : {})}>
        {spoken}
      </span>
    </div>
  );
}
