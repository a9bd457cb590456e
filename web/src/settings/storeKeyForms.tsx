import { useState, type ChangeEvent, type ReactNode } from "react";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { systemWords } from "../shared/ui/systemWords";
import { announce, Button, Dialog, Field, FilePicker, Notice, Select, SettingsRow, TextInput, Tooltip } from "../kit";
import { client } from "../native/client";
import type { CredentialSummary } from "../native/types/shared";
import { announceCredentialsUpdated } from "./announce";
import { FileKeyIcon, KeyIcon } from "./icons";

// The App Store Connect and Google Play key forms, shared by the settings view and the
// new-project wizard's key dialog.

export type AscKeyType = "team" | "individual";

export interface AscKeyValues {
  label: string;
  keyType: AscKeyType;
  keyId: string;
  issuerId: string;
  privateKeyPem: string;
}

const PEM_BEGIN = "-----BEGIN PRIVATE KEY-----";
const PEM_END = "-----END PRIVATE KEY-----";

/** The first chosen file; the input is cleared so that the same file can be chosen again. */
/** The first chosen file; the input is cleared so the same file can be chosen again. */
export function takeFile(event: ChangeEvent<HTMLInputElement>): File | null {
  const file = event.target.files?.[0] ?? null;
  event.target.value = "";
  return file;
}

function hasPemMarkers(text: string): boolean {
  const lines = text.split(/\r?\n/).map((line) => line.trim());
  return lines.includes(PEM_BEGIN) && lines.includes(PEM_END);
}

interface KeyFileForm {
  fileName: string;
  fileError: string | null;
  selectFile: (event: ChangeEvent<HTMLInputElement>) => Promise<void>;
}

/** The row that picks a form's key file and shows why a chosen file was refused. */
function KeyFileRow(props: { label: string; hint: string; testId: string; accept: string; placeholder: string; form: KeyFileForm }) {
  const { form } = props;
  return (
    <SettingsRow label={props.label} hint={props.hint}>
      <Field error={form.fileError ?? undefined}>
        <div data-testid={props.testId}>
          <FilePicker
            accept={props.accept}
            placeholder={props.placeholder}
            icon={<FileKeyIcon />}
            fileName={form.fileName}
            onChange={(e) => void form.selectFile(e)}
          />
        </div>
      </Field>
    </SettingsRow>
  );
}

export function useAscKeyForm() {
  const [values, setValues] = useState<AscKeyValues>({
    label: "App Store Connect",
    keyType: "team",
    keyId: "",
    issuerId: "",
    privateKeyPem: "",
  });
  const [fileName, setFileName] = useState("");
  const [fileError, setFileError] = useState<string | null>(null);

  const clearKey = () => {
    setValues((v) => ({ ...v, privateKeyPem: "" }));
    setFileName("");
  };

  const selectFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = takeFile(event);
    if (!file) return;
    setFileError(null);
    if (!file.name.toLowerCase().endsWith(".p8")) {
      clearKey();
      setFileError("Choose the .p8 file downloaded from App Store Connect.");
      return;
    }
    try {
      const text = await file.text();
      if (!hasPemMarkers(text)) throw new Error("The selected file is not a valid App Store Connect private key.");
      setValues((v) => ({ ...v, privateKeyPem: text }));
      setFileName(file.name);
    } catch (failure) {
      clearKey();
      const message = failure instanceof Error ? failure.message : "";
      setFileError(message || "Could not read the selected .p8 file.");
    }
  };

  const save = async (): Promise<CredentialSummary> => {
    const { label, keyType, keyId, privateKeyPem, issuerId } = values;
    const summary = await client.saveAscCredential({
      label,
      keyType,
      keyId,
      privateKeyPem,
      ...(issuerId !== "" ? { issuerId } : {}),
    });
    announceCredentialsUpdated();
    clearKey();
    return summary;
  };

  const canSave = values.keyId !== "" && values.privateKeyPem !== "" && (values.keyType !== "team" || values.issuerId !== "");

  return { values, setValues, fileName, fileError, selectFile, save, canSave };
}

export type AscKeyForm = ReturnType<typeof useAscKeyForm>;

export function AscKeyFields({ form }: { form: AscKeyForm }) {
  const { values, setValues } = form;
  const set = (patch: Partial<AscKeyValues>) => setValues((v) => ({ ...v, ...patch }));
  return (
    <>
      <SettingsRow label="Name">
        <TextInput aria-label="Name" value={values.label} onChange={(e) => set({ label: e.target.value })} />
      </SettingsRow>
      <SettingsRow label="Key type" hint="Pick Team unless Apple gave you an Individual key.">
        <Select aria-label="Key type" value={values.keyType} onChange={(e) => set({ keyType: e.target.value as AscKeyType })}>
          <option value="team">Team</option>
          <option value="individual">Individual</option>
        </Select>
      </SettingsRow>
      <SettingsRow label="Key ID" hint="The 10-character ID next to your key.">
        <TextInput aria-label="Key ID" value={values.keyId} onChange={(e) => set({ keyId: e.target.value })} />
      </SettingsRow>
      {values.keyType === "team" && (
        <SettingsRow label="Issuer ID" hint="Shown above the Team Keys table.">
          <TextInput aria-label="Issuer ID" value={values.issuerId} onChange={(e) => set({ issuerId: e.target.value })} />
        </SettingsRow>
      )}
      <KeyFileRow
        label="Private key"
        hint="Apple lets you download it only once, so keep a copy."
        testId="asc-private-key-file"
        accept=".p8,application/pkcs8"
        placeholder="Choose .p8 file"
        form={form}
      />
    </>
  );
}

export interface GooglePlayKeyValues {
  label: string;
  serviceAccountJson: string;
}

export function useGooglePlayKeyForm() {
  const [values, setValues] = useState<GooglePlayKeyValues>({ label: "Google Play", serviceAccountJson: "" });
  const [fileName, setFileName] = useState("");
  const [fileError, setFileError] = useState<string | null>(null);

  const selectFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = takeFile(event);
    if (!file) return;
    setFileError(null);
    try {
      const text = await file.text();
      const parsed = JSON.parse(text) as { client_email?: unknown; private_key?: unknown } | null;
      if (!parsed?.client_email || !parsed.private_key) {
        throw new Error("Choose a service account key JSON downloaded from Google Cloud.");
      }
      setValues((v) => ({ ...v, serviceAccountJson: text }));
      setFileName(file.name);
    } catch (failure) {
      setValues((v) => ({ ...v, serviceAccountJson: "" }));
      setFileName("");
      setFileError(failureMessage(failure));
    }
  };

  const save = async (): Promise<CredentialSummary> => {
    const summary = await client.saveGooglePlayCredential({ label: values.label, serviceAccountJson: values.serviceAccountJson });
    setValues((v) => ({ ...v, serviceAccountJson: "" }));
    setFileName("");
    announceCredentialsUpdated();
    return summary;
  };

  return { values, setValues, fileName, fileError, selectFile, save, canSave: values.serviceAccountJson !== "" };
}

export type GooglePlayKeyForm = ReturnType<typeof useGooglePlayKeyForm>;

export function GooglePlayKeyFields({ form }: { form: GooglePlayKeyForm }) {
  return (
    <>
      <SettingsRow label="Name">
        <TextInput aria-label="Name" value={form.values.label} onChange={(e) => form.setValues((v) => ({ ...v, label: e.target.value }))} />
      </SettingsRow>
      <KeyFileRow
        label="Service account key"
        hint="The JSON from the service account's Keys tab."
        testId="google-play-key-file"
        accept=".json,application/json"
        placeholder="Choose .json file"
        form={form}
      />
    </>
  );
}

/** The row that stands for a saved key, with "Replace key". */
export function SavedKeyRow({ label, onReplace }: { label: string; onReplace: () => void }) {
  return (
    <SettingsRow label="Key">
      <div className="tv-row tv-gap-sm">
        <Tooltip label={`Name: ${label || "Saved"}`}>
          <span className="tv-row tv-gap-xs">
            <KeyIcon style={{ color: "var(--tv-green, #16a34a)" }} />
            Saved in {systemWords.keyring}
            {/* The tooltip cannot be reached by the keyboard: its text is read here as well. */}
            <span className="u-sr-only">{`, Name: ${label || "Saved"}`}</span>
          </span>
        </Tooltip>
        <Button variant="secondary" size="sm" onClick={onReplace}>
          Replace key
        </Button>
      </div>
    </SettingsRow>
  );
}

/** The outcome of a provider section's last operation. */
export function ConnectionMessage({ message, pending }: { message: string; pending?: boolean }) {
  const tone = pending ? "info" : message.startsWith("Connected") || message.includes("disconnected") ? "success" : "error";
  return (
    <div className="tv-pad-sm">
      <Notice tone={tone}>{message}</Notice>
    </div>
  );
}

function AscKeyDialogBody({ onSaved, close, saving, setSaving }: DialogBodyProps) {
  const form = useAscKeyForm();
  return <KeyDialogFrame title="App Store Connect key" form={form} fields={<AscKeyFields form={form} />} {...{ onSaved, close, saving, setSaving }} />;
}

function GooglePlayKeyDialogBody({ onSaved, close, saving, setSaving }: DialogBodyProps) {
  const form = useGooglePlayKeyForm();
  return <KeyDialogFrame title="Google Play key" form={form} fields={<GooglePlayKeyFields form={form} />} {...{ onSaved, close, saving, setSaving }} />;
}

interface DialogBodyProps {
  onSaved: (summary: CredentialSummary) => void;
  close: () => void;
  saving: boolean;
  setSaving: (saving: boolean) => void;
}

function KeyDialogFrame({
  title,
  form,
  fields,
  onSaved,
  close,
  saving,
  setSaving,
}: DialogBodyProps & { title: string; form: { save: () => Promise<CredentialSummary>; canSave: boolean }; fields: ReactNode }) {
  const [error, setError] = useState<unknown>(null);
  const save = async () => {
    setError(null);
    setSaving(true);
    try {
      const summary = await form.save();
      onSaved(summary);
      close();
      announce(`${title} saved in ${systemWords.keyring}.`);
    } catch (failure) {
      setError(failure);
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog
      title={title}
      size="md"
      closeOnBackdrop={false}
      dismissable={!saving}
      onClose={() => {
        if (!saving) close();
      }}
      footer={
        <>
          <Button variant="ghost" disabled={saving} onClick={close}>
            Cancel
          </Button>
          <Button loading={saving} disabled={!form.canSave} onClick={() => void save()}>
            Save
          </Button>
        </>
      }
    >
      {fields}
      {error != null && <ErrorNotice error={error} />}
    </Dialog>
  );
}

/** The new-project wizard's dialog for adding a store key. */
export function StoreKeyDialog({
  store,
  onClose,
  onSaved,
}: {
  store: "asc" | string;
  onClose: () => void;
  onSaved: (summary: CredentialSummary) => void;
}) {
  const [saving, setSaving] = useState(false);
  const props = { onSaved, close: onClose, saving, setSaving };
  return store === "asc" ? <AscKeyDialogBody {...props} /> : <GooglePlayKeyDialogBody {...props} />;
}
