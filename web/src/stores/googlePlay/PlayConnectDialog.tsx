// Connecting a project to its Google Play app (or changing the app): test the key against the
// package, bind the key to the project, and remember the app.
import { useState } from "react";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { Button } from "../../kit/Button";
import { Dialog } from "../../kit/Dialog";
import { Field, TextInput } from "../../kit/inputs";
import type { CommandOperations } from "../../native/operations";
import type { CredentialSummary, PlayAppSummary } from "../../native/types";
import { SelectField } from "../listingPieces";

export const ADD_PLAY_KEY_FIRST = "Add a Google Play key first.";

export interface PlayConnectDialogProps {
  connected: boolean;
  credentials: readonly CredentialSummary[];
  credentialId: string | null;
  initialPackageName: string;
  projectId: string;
  commands: Pick<CommandOperations, "testPlayConnection" | "bindPlayProject">;
  onCredential: (id: string | null) => void;
  onOpenSettings: () => void;
  /** Stores the app for the project; runs after the key was tested and bound. */
  onConnected: (app: PlayAppSummary) => Promise<void>;
  onBusy: (busy: boolean) => void;
  onFailure: (error: unknown) => void;
  onClose: () => void;
}

export function PlayConnectDialog(props: PlayConnectDialogProps) {
  const { connected, credentials, credentialId, commands, projectId } = props;
  const [packageName, setPackageName] = useState(props.initialPackageName);
  const [app, setApp] = useState<PlayAppSummary | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const ready = Boolean(credentialId) && packageName.trim() !== "";

  const confirm = async () => {
    if (!credentialId || !ready) return;
    setBusy(true);
    props.onBusy(true);
    setError(null);
    try {
      const tested = await commands.testPlayConnection({ credentialId, packageName: packageName.trim() });
      setApp(tested);
      await commands.bindPlayProject({ projectId, credentialId });
      await props.onConnected(tested);
      props.onClose();
    } catch (e) {
      setError(e);
      props.onFailure(e);
    } finally {
      setBusy(false);
      props.onBusy(false);
    }
  };

  return (
    <Dialog
      title={connected ? "Change app" : "Connect to Google Play"}
      size="md"
      onClose={props.onClose}
      dismissable={!busy}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={props.onClose}>
            Cancel
          </Button>
          <Button disabled={!ready || busy} loading={busy} onClick={() => void confirm()}>
            {connected ? "Save" : "Connect"}
          </Button>
        </>
      }
    >
      {error !== null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      {credentials.length === 0 && (
        <div className="st-connect-empty">
          <p>{ADD_PLAY_KEY_FIRST}</p>
          <Button variant="secondary" onClick={props.onOpenSettings}>
            Open Settings
          </Button>
        </div>
      )}
      <SelectField
        label="Connection"
        value={credentialId ?? ""}
        options={credentials.map((c) => ({ value: c.id, label: c.label }))}
        onChange={(id) => props.onCredential(id || null)}
      />
      <Field label="Package name">
        <TextInput value={packageName} placeholder="com.example.app" onChange={(e) => setPackageName(e.target.value)} />
      </Field>
      {app && (
        <p className="st-connect-app">
          {app.name} ({app.packageName})
        </p>
      )}
    </Dialog>
  );
}
