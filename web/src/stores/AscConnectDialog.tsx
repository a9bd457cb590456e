// Connecting a project to an App Store Connect app and version (or changing them).
import { useEffect, useState } from "react";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import type { CommandOperations } from "../native/operations";
import type { AscAppSummary, AscVersionSummary, CredentialSummary } from "../native/types";
import { latestVersion, nextVersionString, VERSION_STRING } from "./ascVersions";
import { SelectField } from "./listingPieces";

export interface ConnectChoice {
  credentialId: string;
  app: AscAppSummary;
  /** The chosen version, or the one created for the connection. */
  version: AscVersionSummary;
}

export function AscConnectDialog({
  connected,
  credentials,
  credentialId,
  projectAppId,
  projectVersionId,
  commands,
  year,
  onCredential,
  onOpenSettings,
  onConnect,
  onClose,
}: {
  connected: boolean;
  credentials: readonly CredentialSummary[];
  credentialId: string | null;
  projectAppId?: string | undefined;
  projectVersionId?: string | undefined;
  commands: Pick<CommandOperations, "listAscApps" | "listAscVersions" | "createAscVersion">;
  year: number;
  onCredential: (id: string) => void;
  onOpenSettings: () => void;
  onConnect: (choice: ConnectChoice) => Promise<void>;
  onClose: () => void;
}) {
  const [apps, setApps] = useState<AscAppSummary[]>([]);
  const [appId, setAppId] = useState("");
  const [versions, setVersions] = useState<AscVersionSummary[] | null>(null);
  const [versionId, setVersionId] = useState("");
  const [newVersion, setNewVersion] = useState("");
  const [copyright, setCopyright] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    if (!credentialId) return;
    let live = true;
    commands.listAscApps(credentialId).then(
      (list) => {
        if (!live) return;
        setApps(list);
        setAppId((current) =>
          list.some((a) => a.id === current) ? current : list.some((a) => a.id === projectAppId) ? projectAppId! : (list[0]?.id ?? ""),
        );
      },
      (e) => live && setError(e),
    );
    return () => {
      live = false;
    };
  }, [commands, credentialId, projectAppId]);

  useEffect(() => {
    if (!credentialId || !appId) return;
    let live = true;
    setVersions(null);
    commands.listAscVersions({ credentialId, appId }).then(
      (list) => {
        if (!live) return;
        setVersions(list);
        const editable = list.filter((v) => v.editable);
        const latest = latestVersion(list);
        if (editable.length === 0 && latest) setNewVersion(nextVersionString(latest.versionString));
        setVersionId((current) =>
          editable.some((v) => v.id === current) ? current : editable.some((v) => v.id === projectVersionId) ? projectVersionId! : (editable[0]?.id ?? ""),
        );
      },
      (e) => live && setError(e),
    );
    return () => {
      live = false;
    };
  }, [commands, credentialId, appId, projectVersionId]);

  const editable = (versions ?? []).filter((v) => v.editable);
  const latest = latestVersion(versions ?? []);
  const creating = versions !== null && editable.length === 0 && latest !== null;
  const app = apps.find((a) => a.id === appId);
  const ready = Boolean(credentialId && app) && (creating ? VERSION_STRING.test(newVersion.trim()) && copyright.trim() !== "" : versionId !== "");

  const confirm = async () => {
    if (!credentialId || !app) return;
    setBusy(true);
    setError(null);
    try {
      const version = creating
        ? await commands.createAscVersion({ credentialId, appId: app.id, versionString: newVersion.trim(), copyright: copyright.trim() })
        : editable.find((v) => v.id === versionId)!;
      await onConnect({ credentialId, app, version });
      onClose();
    } catch (e) {
      setError(e);
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={connected ? "Change app" : "Connect to App Store"}
      size="md"
      onClose={onClose}
      dismissable={!busy}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          {credentials.length > 0 && (
            <Button disabled={!ready || busy} loading={busy} onClick={() => void confirm()}>
              {connected ? "Save" : "Connect"}
            </Button>
          )}
        </>
      }
    >
      {error !== null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      {credentials.length === 0 ? (
        <div className="st-connect-empty">
          <p>Add an App Store Connect key first.</p>
          <Button variant="secondary" onClick={onOpenSettings}>
            Open Settings
          </Button>
        </div>
      ) : (
        <>
          <SelectField
            label="Connection"
            value={credentialId ?? ""}
            options={credentials.map((c) => ({ value: c.id, label: c.label }))}
            onChange={(id) => id && onCredential(id)}
          />
          <SelectField label="App" value={appId} options={apps.map((a) => ({ value: a.id, label: `${a.name} · ${a.bundleId}` }))} onChange={setAppId} />
          {creating ? (
            <>
              <Field
                label="New version"
                description={`No version is in progress${latest ? `, the latest is ${latest.versionString}` : ""}. Connecting creates a draft version in App Store Connect.`}
              >
                <TextInput value={newVersion} placeholder="1.1" onChange={(e) => setNewVersion(e.target.value)} />
              </Field>
              <Field label="Copyright">
                <TextInput value={copyright} placeholder={`${year} Your name`} onChange={(e) => setCopyright(e.target.value)} />
              </Field>
            </>
          ) : (
            <SelectField
              label="Version"
              value={versionId}
              options={editable.map((v) => ({ value: v.id, label: `${v.versionString} · ${v.state.replaceAll("_", " ")}` }))}
              onChange={setVersionId}
            />
          )}
        </>
      )}
    </Dialog>
  );
}
