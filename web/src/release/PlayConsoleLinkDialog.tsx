// Linking a project to its app in the Play Console, from an address pasted out of the browser.
import { useState } from "react";
import { api } from "../backend/api";
import { useBackend } from "../backend/hooks";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { uiStore, type UiProject } from "../store/uiStore";
import {
  PLAY_CONSOLE_HOST,
  parsePlayConsoleAddress,
} from "../shared/stores/consoleLinks";

/** What the address field says about the text typed so far, or nothing. */
export function consoleAddressError(text: string): string | null {
  if (text.trim() === "") return null;
  const read = parsePlayConsoleAddress(text);
  if (read?.appId) return null;
  return read
    ? "Open the app itself, then copy the address."
    : "This is not a Play Console address.";
}

export function PlayConsoleLinkDialog({
  project,
  onClose,
}: {
  project: UiProject;
  onClose: () => void;
}) {
  const backend = useBackend();
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const read = parsePlayConsoleAddress(text);
  const linked = Boolean(project.playDeveloperId && project.playConsoleAppId);

  const store = async (ids: { developerId: string; appId: string } | null) => {
    setSaving(true);
    setError(null);
    try {
      await backend.mutation(api.projects.setPlayConsoleLink, {
        projectId: project.id,
        ...(ids ?? {}),
      });
      uiStore
        .getState()
        .updateProject(
          project.id,
          ids
            ? { playDeveloperId: ids.developerId, playConsoleAppId: ids.appId }
            : { playDeveloperId: undefined, playConsoleAppId: undefined },
        );
      onClose();
    } catch (e) {
      setError(e);
    } finally {
      setSaving(false);
    }
  };

  const message = consoleAddressError(text);
  return (
    <Dialog
      title="Link Play Console"
      size="md"
      onClose={onClose}
      dismissable={!saving}
      footer={
        <>
          {linked && (
            <Button
              variant="ghost"
              disabled={saving}
              onClick={() => void store(null)}
            >
              Remove
            </Button>
          )}
          <Button variant="secondary" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button
            disabled={!read?.appId || saving}
            loading={saving}
            onClick={() =>
              read?.appId &&
              void store({ developerId: read.developerId, appId: read.appId })
            }
          >
            Save
          </Button>
        </>
      }
    >
      {error !== null && (
        <ErrorNotice error={error} onDismiss={() => setError(null)} />
      )}
      <Field
        label="App address"
        description="Open this app in Play Console and copy the address from the browser."
        {...(message ? { error: message } : {})}
      >
        <TextInput
          value={text}
          placeholder={`https://${PLAY_CONSOLE_HOST}/console/…/app/…`}
          onChange={(e) => setText(e.target.value)}
        />
      </Field>
      {read?.appId && (
        <span className="rl-link-read" aria-label="Address read">
          ✓
        </span>
      )}
    </Dialog>
  );
}
