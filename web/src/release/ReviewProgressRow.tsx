import { Button } from "../kit/Button";
import { ExternalIcon } from "./icons";
import { useNow } from "./pieces";
import { relativeTime } from "./relativeTime";

export interface ReviewProgressRowProps {
  phase: string;
  buildNumber?: string;
  /** When the submission was sent. */
  since?: string;
  busy?: "cancel" | "release" | null;
  /** Present only when there is a submission to cancel. */
  onCancel?: () => void;
  onRelease?: () => void;
  /** Opens the version in App Store Connect; present only when the app's links exist. */
  onOpen?: () => void;
}

/** Where a version that is no longer editable stands, with the action that fits. */
export function ReviewProgressRow({ phase, buildNumber, since, busy, onCancel, onRelease, onOpen }: ReviewProgressRowProps) {
  const now = useNow(60_000);
  let text: string;
  let action = null;
  if (phase === "waiting" || phase === "in_review") {
    const ago = relativeTime(since, now);
    text = ago ? `Sent ${ago}` : "Sent for review";
    if (onCancel)
      action = (
        <Button variant="ghost" size="sm" loading={busy === "cancel"} disabled={Boolean(busy)} onClick={onCancel}>
          Cancel review
        </Button>
      );
  } else if (phase === "pending_release") {
    text = "Approved. Release it when you are ready.";
    if (onRelease)
      action = (
        <Button size="sm" loading={busy === "release"} disabled={Boolean(busy)} onClick={onRelease}>
          Release now
        </Button>
      );
  } else if (phase === "releasing") {
    text = "Apple is releasing it";
  } else {
    text = phase === "blocked" ? "Apple needs something before review" : "Open App Store Connect for details";
    if (onOpen)
      action = (
        <Button variant="secondary" size="sm" onClick={onOpen}>
          App Store Connect
          <ExternalIcon size={12} />
        </Button>
      );
  }
  return (
    <div className="rl-row">
      <span>
        {buildNumber ? `Build ${buildNumber} · ` : ""}
        {text}
      </span>
      {action}
    </div>
  );
}
