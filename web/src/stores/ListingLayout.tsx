// Layouts of the listing editors and the pieces both stores' editors show, the dialog that creates
// an App Store version, and the links into the stores' web consoles.
import { useState, type ReactNode } from "react";
import { ErrorNotice } from "../errors/ErrorNotice";
import { MoreIcon } from "../shared/ui/icons";
import { Button, IconButton } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { Notice, ProgressBar, SaveStateIndicator, type NoticeTone, type SaveState } from "../kit/status";
import { VERSION_STRING } from "./ascVersions";

export { ascConsoleLinks, playConsoleLinks, parsePlayConsoleAddress } from "../shared/stores/consoleLinks";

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

/** A pull's progress as the editor's loading banner shows it; `total` 0 while it is not counted yet. */
export type PullProgress = { label: string; done: number; total: number } | null;

/**
 * The editor: a 220-pixel sidebar, a loading banner, notices, the form and a side column. In a
 * narrow window (or at a large zoom) the side column goes under the form, then the sidebar above it.
 */
export function EditorLayout({
  sidebar,
  loading,
  notices,
  form,
  side,
  disabled,
}: {
  sidebar: ReactNode;
  loading?: PullProgress;
  notices?: ReactNode;
  form: ReactNode;
  side: ReactNode;
  disabled: boolean;
}) {
  return (
    <div className="st-editor">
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
            <ProgressBar {...(loading.total > 0 ? { value: loading.done / loading.total } : {})} label={loading.label} />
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

/** Shown before a store app is linked: connect, or add a key in Settings first. */
export function ConnectLayout({
  title,
  noKeys,
  hasKeys,
  onOpenSettings,
  onConnect,
}: {
  title: string;
  noKeys: string;
  hasKeys: boolean;
  onOpenSettings: () => void;
  onConnect: () => void;
}) {
  return (
    <EmptyLayout
      title={title}
      {...(hasKeys ? {} : { description: noKeys })}
      action={
        hasKeys ? (
          <Button onClick={onConnect}>Connect</Button>
        ) : (
          <Button variant="secondary" onClick={onOpenSettings}>
            Open Settings
          </Button>
        )
      }
    />
  );
}

/** The toolbar's "More" button; the menu opens under it. */
export function MoreButton({ onOpen }: { onOpen: (at: { x: number; y: number }) => void }) {
  return (
    <IconButton
      label="More"
      onClick={(e) => {
        const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
        onOpen({ x: rect.left, y: rect.bottom });
      }}
    >
      <MoreIcon />
    </IconButton>
  );
}

/** The editor's last outcome, until dismissed. */
export function MessageNotice({ message, onDismiss }: { message: { tone: NoticeTone; text: string } | null; onDismiss: () => void }) {
  if (!message) return null;
  return (
    <Notice tone={message.tone} onDismiss={onDismiss}>
      {message.text}
    </Notice>
  );
}

/** The head of a language's form: its name, save state, conflicts, and writing or translating its texts with AI. */
export function ListingFormHead({
  title,
  saveState,
  conflicts,
  generateDisabled,
  generating,
  onGenerate,
  translateFrom,
  onTranslate,
}: {
  title: string;
  saveState: SaveState;
  conflicts: number;
  generateDisabled: boolean;
  generating: boolean;
  onGenerate: () => void;
  /** The source language's name, or null when there is nothing to translate into. */
  translateFrom: string | null;
  onTranslate: () => void;
}) {
  return (
    <header className="st-form-head">
      <h2>{title}</h2>
      <SaveStateIndicator state={saveState} />
      {conflicts > 0 && <span className="st-conflict-count">{conflicts} conflicts</span>}
      <span className="st-toolbar-spacer" />
      <Button variant="ai" size="sm" disabled={generateDisabled} loading={generating} tooltip="Write texts with AI from the project brief" onClick={onGenerate}>
        Generate
      </Button>
      {translateFrom !== null && (
        <Button variant="secondary" size="sm" tooltip={`Translate from ${translateFrom}`} onClick={onTranslate}>
          Translate
        </Button>
      )}
    </header>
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
