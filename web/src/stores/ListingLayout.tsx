// Layouts of the listing editors, the dialog that creates an App Store version, and the links into
// the stores' web consoles.
import { useState, type ReactNode } from "react";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { ProgressBar } from "../kit/status";
import { VERSION_STRING } from "./ascVersions";

export { ascConsoleLinks, playConsoleLinks, parsePlayConsoleAddress } from "./consoleLinks";

/** A toolbar above the content. */
export function ToolbarLayout({ toolbar, children }: { toolbar: ReactNode; children?: ReactNode }) {
  return (
    <div className="st-toolbar-layout">
      <div className="st-toolbar" role="toolbar" aria-label="Store listing">
        {toolbar}
      </div>
      <div className="st-toolbar-content">{children}</div>
    </div>
  );
}

/** The editor: a 220-pixel sidebar, a loading banner, notices, the form and a side column. */
export function EditorLayout({
  sidebar,
  loading,
  notices,
  form,
  side,
  disabled,
}: {
  sidebar: ReactNode;
  loading?: { label: string; done: number; total: number } | null;
  notices?: ReactNode;
  form: ReactNode;
  side: ReactNode;
  disabled: boolean;
}) {
  return (
    <div className="st-editor" style={{ gridTemplateColumns: "220px minmax(0, 1fr)" }}>
      <aside className="st-editor-sidebar">{sidebar}</aside>
      <div className="st-editor-main">
        {loading && (
          <div className="st-loading-banner" role="status">
            <span>{loading.label}</span>
            {loading.total > 0 && (
              <span>
                {loading.done}/{loading.total}
              </span>
            )}
            <ProgressBar {...(loading.total > 0 ? { value: Math.round((loading.done / loading.total) * 100) } : {})} label={loading.label} />
          </div>
        )}
        {notices}
        <div className="st-editor-columns">
          <fieldset className="st-editor-form" disabled={disabled}>
            {form}
          </fieldset>
          <div className="st-editor-side">{side}</div>
        </div>
      </div>
    </div>
  );
}

export function EmptyLayout({ title, description, action }: { title: ReactNode; description?: ReactNode; action?: ReactNode }) {
  return (
    <div className="st-empty-layout">
      <h2>{title}</h2>
      {description && <p>{description}</p>}
      {action}
    </div>
  );
}

export function ListingSkeleton() {
  return (
    <div className="st-skeleton" role="status" aria-label="Loading store listing">
      <div className="st-skeleton-bar" />
      <div className="st-skeleton-bar" />
      <div className="st-skeleton-bar" />
    </div>
  );
}

export const ONE_VERSION_AT_A_TIME =
  "Apple allows one version in progress at a time. Finish or cancel the other one in App Store Connect first.";

/** The message of a failed version creation: a 409 means another version is in progress. */
export function newVersionError(error: unknown): unknown {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes("409") ? ONE_VERSION_AT_A_TIME : error;
}

/** Creates a draft App Store version; `onCreate` does the work and throws its failure. */
export function NewAscVersionDialog({
  defaultVersion,
  projectName,
  year,
  onCreate,
  onClose,
}: {
  defaultVersion: string;
  projectName: string;
  year: number;
  onCreate: (version: string, copyright: string) => Promise<void>;
  onClose: () => void;
}) {
  const [version, setVersion] = useState(defaultVersion);
  const [copyright, setCopyright] = useState(`© ${year} ${projectName}`);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const valid = VERSION_STRING.test(version.trim()) && copyright.trim() !== "";

  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      await onCreate(version.trim(), copyright.trim());
      onClose();
    } catch (e) {
      setError(newVersionError(e));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="New Apple version"
      size="sm"
      onClose={onClose}
      dismissable={!busy}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={!valid || busy} loading={busy} onClick={() => void create()}>
            Create
          </Button>
        </>
      }
    >
      <p className="st-hint">Creates a draft version in App Store Connect. Nothing is sent for review.</p>
      {error !== null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      <Field label="Version">
        <TextInput value={version} placeholder="1.1" onChange={(e) => setVersion(e.target.value)} />
      </Field>
      <Field label="Copyright">
        <TextInput value={copyright} onChange={(e) => setCopyright(e.target.value)} />
      </Field>
    </Dialog>
  );
}
