import { useState } from "react";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { Button } from "../../kit/Button";
import { Dialog } from "../../kit/Dialog";
import { Field, TextInput } from "../../kit/inputs";

export const NAME_MIN = 2;
export const NAME_MAX = 120;

export function isValidProjectName(value: string): boolean {
  const n = value.trim().length;
  return n >= NAME_MIN && n <= NAME_MAX;
}

export function RenameProjectDialog({ currentName, onSave, onCancel }: { currentName: string; onSave: (name: string) => void; onCancel: () => void }) {
  const [value, setValue] = useState(currentName);
  const valid = isValidProjectName(value);
  const save = () => {
    const trimmed = value.trim();
    if (!valid || trimmed === currentName) onCancel();
    else onSave(trimmed);
  };
  return (
    <Dialog
      title="Rename project"
      size="sm"
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" onClick={onCancel}>
            Cancel
          </Button>
          <Button disabled={!valid} onClick={save}>
            Save
          </Button>
        </>
      }
    >
      <Field label="Name" error={value !== currentName && !valid ? "Use 2 to 120 characters." : undefined}>
        <TextInput
          autoFocus
          aria-label="Name"
          value={value}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              save();
            }
          }}
        />
      </Field>
    </Dialog>
  );
}

export function DeleteProjectDialog({
  name,
  busy,
  error,
  onConfirm,
  onCancel,
}: {
  name: string;
  busy: boolean;
  error: unknown;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const [typed, setTyped] = useState("");
  const matches = typed.trim() === name.trim();
  const confirm = () => {
    if (matches && !busy) onConfirm();
  };
  return (
    <Dialog
      title="Delete project"
      size="sm"
      dismissable={!busy}
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" loading={busy} disabled={!matches || busy} onClick={confirm}>
            Delete
          </Button>
        </>
      }
    >
      {error != null && <ErrorNotice error={error} />}
      <p>Deletes “{name}” and all its assets. This cannot be undone.</p>
      <Field label="Type the project name to confirm">
        <TextInput
          autoFocus
          placeholder={name}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              confirm();
            }
          }}
        />
      </Field>
    </Dialog>
  );
}
