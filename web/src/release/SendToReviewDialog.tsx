import { useState } from "react";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import { SegmentedControl, Switch } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Notice } from "../kit/status";
import type { AppleBuild } from "../native/types";
import { ReleaseField, useNow } from "./pieces";
import { relativeTime } from "./relativeTime";

export type ReleaseType = "MANUAL" | "AFTER_APPROVAL";

export interface SendToReviewDialogProps {
  versionString: string;
  build: AppleBuild;
  initialReleaseType?: string;
  /** The build's TestFlight page, when the app's links exist. */
  buildLink?: string | null;
  onClose: () => void;
  /** Resolves to a truthy value when the dialog may close. */
  onSubmit: (releaseType: ReleaseType, usesNonExemptEncryption: boolean | undefined) => Promise<unknown>;
}

export function SendToReviewDialog({ versionString, build, initialReleaseType, buildLink, onClose, onSubmit }: SendToReviewDialogProps) {
  const [releaseType, setReleaseType] = useState<ReleaseType>(initialReleaseType === "AFTER_APPROVAL" ? "AFTER_APPROVAL" : "MANUAL");
  const needsAnswer = build.usesNonExemptEncryption === undefined;
  const [encryption, setEncryption] = useState(false);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const now = useNow(60_000);

  const send = async () => {
    setSending(true);
    setError(null);
    try {
      const done = await onSubmit(releaseType, needsAnswer ? encryption : undefined);
      if (done) onClose();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setSending(false);
    }
  };

  const uploaded = relativeTime(build.uploadedAt, now);
  return (
    <Dialog
      size="sm"
      title="Send to review"
      dismissable={!sending}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" disabled={sending} onClick={onClose}>
            Cancel
          </Button>
          {needsAnswer && encryption ? (
            <Button disabled={!buildLink} onClick={() => buildLink && void openExternal(buildLink)}>
              Open App Store Connect
            </Button>
          ) : (
            <Button loading={sending} onClick={() => void send()}>
              Send
            </Button>
          )}
        </>
      }
    >
      {error && <Notice tone="error">{error}</Notice>}
      <p>
        {versionString} ({build.buildNumber}){uploaded ? ` · ${uploaded}` : ""}
      </p>
      <ReleaseField label="After approval" hint="Manual: you release it here or in App Store Connect. Automatic: it goes live as soon as Apple approves it.">
        <SegmentedControl
          ariaLabel="After approval"
          size="sm"
          value={releaseType}
          onChange={setReleaseType}
          options={[
            { value: "MANUAL", label: "Release manually" },
            { value: "AFTER_APPROVAL", label: "Release automatically" },
          ]}
        />
      </ReleaseField>
      {needsAnswer && (
        <ReleaseField
          label="Encryption"
          hint="Most apps only use HTTPS and the system's encryption, so this stays off. Turn it on if the app has its own encryption; Apple then asks for documents in App Store Connect."
        >
          <Switch showLabel label="Uses encryption beyond HTTPS" checked={encryption} onChange={setEncryption} />
        </ReleaseField>
      )}
    </Dialog>
  );
}
