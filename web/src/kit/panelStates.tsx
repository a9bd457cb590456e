// What a panel shows in place of its data when a call failed.
import { Button } from "./Button";
import { mergeClasses } from "./classes";
import { AlertIcon } from "./icons";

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
