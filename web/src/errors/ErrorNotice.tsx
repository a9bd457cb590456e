import type { ReactNode } from "react";
import { Button } from "../kit/Button";
import { Notice } from "../kit/status";
import { failureMessage } from "./failure";

export interface ErrorNoticeProps {
  error: unknown;
  onRetry?: () => void;
  action?: ReactNode;
  onDismiss?: () => void;
  className?: string;
}

/** Shows a failure as its user-facing sentence, with "Try again" when a retry is offered. */
export function ErrorNotice({ error, onRetry, action, onDismiss, className }: ErrorNoticeProps) {
  const controls =
    action || onRetry ? (
      <>
        {action}
        {onRetry && (
          <Button variant="secondary" size="sm" onClick={onRetry}>
            Try again
          </Button>
        )}
      </>
    ) : undefined;
  return (
    <Notice tone="error" action={controls} onDismiss={onDismiss} className={className}>
      {failureMessage(error)}
    </Notice>
  );
}
