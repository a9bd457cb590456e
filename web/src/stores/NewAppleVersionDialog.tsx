import { useState } from "react";
import { useBackend } from "../backend/hooks";
import { failureMessage, failureText } from "../errors/failure";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { Notice } from "../kit/status";
import { client } from "../native/client";
import type { AscVersionSummary } from "../native/types";
import { recordAction } from "../shared/sync/syncRuns";
import { uiStore, type UiProject } from "../store/uiStore";

export interface NewAppleVersionDialogProps {
  project: UiProject;
  credentialId: string;
  initialVersion: string;
  /** The app has no live version yet. */
  firstVersion?: boolean;
  onCreated: (version: AscVersionSummary) => void;
  onClose: () => void;
}

const ONE_IN_PROGRESS = "Apple allows one version in progress at a time. Finish or cancel the other one in App Store Connect first.";

/** Creates the app's next App Store version and makes it the project's version. */
export function NewAppleVersionDialog({ project, credentialId, initialVersion, firstVersion, onCreated, onClose }: NewAppleVersionDialogProps) {
  const backend = useBackend();
  const [versionString, setVersionString] = useState(initialVersion);
  const [copyright, setCopyright] = useState(() => `© ${new Date().getFullYear()} ${project.name}`);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const valid = /^\d+(\.\d+)*$/.test(versionString.trim());

  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      const version = await recordAction(
        backend,
        { projectId: project.id, kind: "create_version", provider: "apple" },
        () => client.createAscVersion({ credentialId, appId: project.ascAppId ?? "", versionString: versionString.trim(), copyright: copyright.trim() }),
        (v) => ({ summary: `Version ${v.versionString} created` }),
      );
      await backend.mutation("projectWorkspace:setActiveVersion", { projectId: project.id, versionId: version.id, versionString: version.versionString });
      uiStore.getState().updateProject(project.id, { ascVersionId: version.id, ascVersionString: version.versionString });
      onCreated(version);
      onClose();
    } catch (failure) {
      setError(/App Store Connect 409/.test(failureText(failure)) ? ONE_IN_PROGRESS : failureMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      size="sm"
      title="New Apple version"
      dismissable={!busy}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button loading={busy} disabled={!valid} onClick={() => void create()}>
            Create
          </Button>
        </>
      }
    >
      {error && <Notice tone="error">{error}</Notice>}
      {firstVersion && <p className="rl-muted">This is the app's first version on the App Store.</p>}
      <Field label="Version">
        <TextInput value={versionString} inputMode="decimal" onChange={(e) => setVersionString(e.target.value.replace(/[^\d.]/g, ""))} />
      </Field>
      <Field label="Copyright">
        <TextInput value={copyright} onChange={(e) => setCopyright(e.target.value)} />
      </Field>
    </Dialog>
  );
}
