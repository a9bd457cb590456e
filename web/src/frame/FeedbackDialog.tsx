import { useEffect, useRef, useState } from "react";
import { useMutation } from "../backend/hooks";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { SegmentedControl } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { TextArea } from "../kit/inputs";
import { useDiscardGuard } from "../kit/useDiscardGuard";
import { hasNativeBridge } from "../native/bridge";
import { invokeCommand } from "../native/invoke";
import { CheckIcon } from "../kit/icons";
import { feedbackVersion } from "./version";

type Kind = "bug" | "idea" | "feedback";
const MAX_LENGTH = 2000;
const PLACEHOLDERS: Record<Kind, string> = {
  bug: "What happened, and what did you expect instead?",
  idea: "What would make Talvoy better for you?",
  feedback: "Anything you want to tell us.",
};

async function osVersion(): Promise<string> {
  if (hasNativeBridge()) {
    try {
      const answer = String((await invokeCommand<string>("os_version")) ?? "").trim();
      if (answer !== "") return answer;
    } catch {
      // Fall back to the browser's description below.
    }
  }
  return navigator.userAgent.slice(0, 100);
}

/** Sends a message to the makers through the hosted backend. */
export function FeedbackDialog({ onClose }: { onClose: () => void }) {
  const submit = useMutation("feedback:submit");
  const [kind, setKind] = useState<Kind>("bug");
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const close = useDiscardGuard(text !== "" && !sent, onClose);

  useEffect(() => area.current?.focus(), []);

  const send = async () => {
    setSending(true);
    setError(null);
    try {
      await submit({ kind, message: text, appVersion: feedbackVersion, osVersion: await osVersion() });
      setSent(true);
    } catch (e) {
      setError(e);
    } finally {
      setSending(false);
    }
  };

  if (sent) {
    return (
      <Dialog title="Send feedback" size="sm" closeOnBackdrop={false} onClose={onClose} footer={<Button onClick={onClose}>Close</Button>}>
        <div className="fr-feedback-done">
          <CheckIcon size={28} className="u-text-green" />
          <p className="fr-feedback-thanks">Thank you!</p>
          <p>We read every message.</p>
        </div>
      </Dialog>
    );
  }

  return (
    <Dialog
      title="Send feedback"
      size="sm"
      closeOnBackdrop={false}
      dismissable={!sending}
      onClose={close}
      footer={
        <>
          <Button variant="secondary" disabled={sending} onClick={close}>
            Cancel
          </Button>
          <Button loading={sending} disabled={text.trim().length < 3 || sending} onClick={() => void send()}>
            Send
          </Button>
        </>
      }
    >
      {error !== null && <ErrorNotice error={error} />}
      <SegmentedControl<Kind>
        ariaLabel="Type"
        value={kind}
        onChange={setKind}
        options={[
          { value: "bug", label: "Bug" },
          { value: "idea", label: "Idea" },
          { value: "feedback", label: "Other" },
        ]}
      />
      <TextArea
        ref={area}
        rows={6}
        maxLength={MAX_LENGTH}
        aria-label="Message"
        placeholder={PLACEHOLDERS[kind]}
        value={text}
        onChange={(e) => setText(e.target.value.slice(0, MAX_LENGTH))}
      />
      <div className="fr-counter">
        {text.length}/{MAX_LENGTH}
      </div>
    </Dialog>
  );
}
