// Editor pieces both stores' listing editors share; each editor passes its store label and texts.
import { useState, type ReactNode } from "react";
import type { SyncRun, TargetArtboard, TargetDesigns } from "../backend/storeRecords";
import type { DesignTarget } from "../shared/design/targets";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Select } from "../kit/Select";
import { FailedPanel } from "../kit/panelStates";
import { Badge, StatusDot } from "../kit/status";
import { SpinnerIcon } from "../kit/icons";
import { Tooltip } from "../kit/Tooltip";
import { mergeClasses } from "../kit/classes";
import { PlusIcon } from "../shared/ui/icons";
import { uiStore, type UiProject } from "../store/uiStore";
import { LISTING_FIELD_LABELS } from "../shared/stores/listingRules";
import { runStatusLabel } from "../shared/jobs/projectJobs";
import { isImportedOnly } from "./publishRules";

function Counter({ count, min, max, label }: { count: number; min?: number | undefined; max: number; label?: string | undefined }) {
  const bad = count > max || (min !== undefined && count < min);
  return (
    <span className={mergeClasses("st-counter", bad && "is-over")} data-bad={bad || undefined}>
      {count}/{max}
      {label ? ` ${label}` : ""}
    </span>
  );
}

export interface CounterFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  min?: number;
  max?: number;
  count?: number;
  countLabel?: string;
  error?: string | undefined;
  hint?: ReactNode;
  footer?: ReactNode;
  disabled?: boolean;
  placeholder?: string;
}

/** A text field with a "{count}/{max}" counter that turns red outside its limits. */
export function CounterField({ label, value, onChange, min, max, count, countLabel, error, hint, footer, disabled, placeholder }: CounterFieldProps) {
  const action = max !== undefined ? <Counter count={count ?? value.length} min={min} max={max} label={countLabel} /> : footer;
  return (
    <div className="st-counter-field">
      <Field label={label} description={hint} action={action} error={error}>
        <TextInput value={value} disabled={disabled} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      </Field>
      {max !== undefined && footer}
    </div>
  );
}

/** A text area whose counter compares the trimmed text with the minimum and the whole with the maximum. */
export function CounterTextArea({
  label,
  value,
  onChange,
  min,
  max,
  rows,
  error,
  hint,
  disabled,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  min?: number;
  max: number;
  rows?: number;
  error?: string | undefined;
  hint?: ReactNode;
  disabled?: boolean;
}) {
  const bad = value.length > max || (min !== undefined && value.trim().length < min);
  const counter = (
    <span className={mergeClasses("st-counter", bad && "is-over")} data-bad={bad || undefined}>
      {value.length}/{max}
    </span>
  );
  return (
    <Field label={label} description={hint} action={counter} error={error}>
      <TextArea value={value} rows={rows} disabled={disabled} onChange={(e) => onChange(e.target.value)} />
    </Field>
  );
}

/** A select with a first empty option "Select". */
export function SelectField({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: string;
  options: readonly { value: string; label: string }[];
  onChange: (value: string) => void;
  disabled?: boolean;
}) {
  return (
    <Field label={label}>
      <Select value={value} disabled={disabled ?? false} onChange={(e) => onChange(e.target.value)}>
        <option value="">Select</option>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}

export type StatusTone = "green" | "amber" | "red" | "slate" | "blue";

export interface LocaleStatus {
  label: string;
  tone: StatusTone;
}

/** The editor's list of languages with their state, and the "Add language" dialog. */
export function LanguageSidebar({
  locales,
  active,
  names,
  addable,
  adding,
  status,
  sourceName,
  onSelect,
  onAdd,
}: {
  locales: readonly string[];
  active: string;
  names: (code: string) => string;
  addable: readonly string[];
  adding: boolean;
  status: (code: string) => LocaleStatus;
  sourceName?: string | undefined;
  onSelect: (code: string) => void;
  onAdd: (code: string, translate: boolean) => Promise<unknown>;
}) {
  const [open, setOpen] = useState(false);
  return (
    <nav className="st-languages" aria-label="Languages">
      <div className="st-languages-head">
        <h2>Languages</h2>
        <Button variant="ghost" size="sm" disabled={addable.length === 0} onClick={() => setOpen(true)}>
          <PlusIcon /> Add language
        </Button>
      </div>
      <ul>
        {locales.map((code) => {
          const s = status(code);
          return (
            <li key={code}>
              <button
                type="button"
                className={mergeClasses("st-language", code === active && "is-active")}
                aria-current={code === active ? "true" : undefined}
                onClick={() => onSelect(code)}
              >
                <span>{names(code)}</span>
                <Tooltip label={`${code} · ${s.label}`}>
                  <span className="st-language-dot">
                    <StatusDot tone={s.tone} label={`${code} · ${s.label}`} />
                  </span>
                </Tooltip>
              </button>
            </li>
          );
        })}
      </ul>
      {open && (
        <AddLanguageDialog
          addable={addable}
          names={names}
          sourceName={sourceName}
          busy={adding}
          onClose={() => setOpen(false)}
          onAdd={async (code, translate) => {
            await onAdd(code, translate);
            setOpen(false);
          }}
        />
      )}
    </nav>
  );
}

function AddLanguageDialog({
  addable,
  names,
  sourceName,
  busy,
  onClose,
  onAdd,
}: {
  addable: readonly string[];
  names: (code: string) => string;
  sourceName?: string | undefined;
  busy: boolean;
  onClose: () => void;
  onAdd: (code: string, translate: boolean) => Promise<void>;
}) {
  const [code, setCode] = useState("");
  const [translate, setTranslate] = useState(true);
  return (
    <Dialog
      title="Add language"
      size="sm"
      onClose={onClose}
      dismissable={!busy}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={code === "" || busy} loading={busy} onClick={() => void onAdd(code, sourceName !== undefined && translate).catch(() => {})}>
            Add
          </Button>
        </>
      }
    >
      <Field label="Language">
        <Select value={code} onChange={(e) => setCode(e.target.value)}>
          <option value="">Choose language…</option>
          {addable.map((c) => (
            <option key={c} value={c}>
              {names(c)}
            </option>
          ))}
        </Select>
      </Field>
      {sourceName !== undefined && <Checkbox label={`Translate from ${sourceName} with AI`} checked={translate} onChange={setTranslate} />}
    </Dialog>
  );
}

/** "supportUrl" → "support Url": a field name split before its capitals. */
const fieldLabel = (field: string) => field.replace(/(?=[A-Z])/g, " ");

export function ChangesPanel({
  store,
  emptyHint,
  changed,
  conflicts,
  pulled,
  pulling,
  remoteLabel,
  onResolve,
}: {
  store: string;
  emptyHint: string;
  changed: readonly string[];
  conflicts: readonly string[];
  pulled: boolean;
  pulling: boolean;
  remoteLabel: string;
  onResolve: (field: string, resolution: "local" | "remote") => void;
}) {
  const fields = [...new Set([...changed, ...conflicts])].filter((f) => f !== "locale");
  return (
    <section className="st-panel" aria-label={`Changes vs ${store}`}>
      <header className="st-panel-head">
        <h3>Changes vs {store}</h3>
        {pulling && <SpinnerIcon />}
      </header>
      <p className="st-hint">Compared with the last refresh from {store}.</p>
      {fields.length > 0 ? (
        <ul className="st-changes">
          {fields.map((field) => {
            const conflict = conflicts.includes(field);
            return (
              <li key={field}>
                <span className="st-change-field">{fieldLabel(field)}</span>
                <Badge tone={conflict ? "red" : "amber"}>{conflict ? "Conflict" : "Modified"}</Badge>
                {conflict && (
                  <span className="st-change-actions">
                    <Button size="sm" variant="secondary" onClick={() => onResolve(field, "local")}>
                      Keep mine
                    </Button>
                    <Button size="sm" variant="secondary" onClick={() => onResolve(field, "remote")}>
                      {remoteLabel}
                    </Button>
                  </span>
                )}
              </li>
            );
          })}
        </ul>
      ) : (
        <p className="st-empty">{pulled ? "In sync" : emptyHint}</p>
      )}
    </section>
  );
}

/** A check's field as the form labels it: App Store fields come by key, Google Play ones already labelled. */
const checkField = (field: string) => (Object.hasOwn(LISTING_FIELD_LABELS, field) ? LISTING_FIELD_LABELS[field as keyof typeof LISTING_FIELD_LABELS] : field);

/** A language's state before its store's listing was first loaded: its texts are not judged yet. */
export const unloadedStatus = (unsaved: boolean): LocaleStatus => (unsaved ? { label: "Saving", tone: "amber" } : { label: "Not loaded", tone: "slate" });

export function ChecksPanel({
  issues,
  localeName,
  loaded = true,
}: {
  issues: readonly { field: string; message: string }[];
  localeName: string;
  /** False before the listing was first loaded from the store: the form is no listing to check yet. */
  loaded?: boolean;
}) {
  return (
    <section className="st-panel" aria-label="Checks">
      <header className="st-panel-head">
        <h3>Checks</h3>
        <span className="st-panel-meta">{loaded && issues.length > 0 ? issues.length : localeName}</span>
      </header>
      {!loaded ? (
        <p className="st-empty">Not loaded yet. The checks start once Refresh has loaded the listing.</p>
      ) : issues.length === 0 ? (
        <p className="st-empty">All fields ready</p>
      ) : (
        <ul className="st-checks">
          {issues.slice(0, 5).map((issue, index) => (
            // One field can have more than one issue.
            <li key={`${index}:${issue.field}`}>
              {checkField(issue.field)}: {issue.message}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

const runTone = (status: string) => (status === "completed" ? "green" : status === "failed" ? "red" : "amber");

/** The store a run belongs to, as the History panel names it; nothing for runs of no store. */
export function runStoreName(run: Pick<SyncRun, "provider" | "kind">): string | null {
  // Publish runs written before they named their store are App Store publishes, as the published counts read them.
  const provider = run.provider ?? (run.kind === "publish" ? "apple" : undefined);
  return provider === "apple" ? "App Store" : provider === "google_play" ? "Google Play" : null;
}

/** The project's runs of both stores, each named by its store; a failed read shows in the panel. */
export function HistoryPanel({ runs, failure }: { runs: readonly SyncRun[]; failure?: { message: string; retry: () => void } | undefined }) {
  return (
    <section className="st-panel" aria-label="History">
      <header className="st-panel-head">
        <h3>History</h3>
      </header>
      {failure ? (
        <FailedPanel title="The history could not load" message={failure.message} onRetry={failure.retry} />
      ) : runs.length === 0 ? (
        <p className="st-empty">Nothing yet</p>
      ) : (
        <ul className="st-history">
          {runs.slice(0, 8).map((run) => {
            const store = runStoreName(run);
            return (
              <li key={run._id}>
                <Tooltip label={`${new Date(run.updatedAt).toLocaleString()} · ${run.error ?? run.summary ?? ""}`}>
                  <span className="st-history-row" tabIndex={0}>
                    <span>
                      {run.kind.replaceAll("_", " ")}
                      {store && <span className="st-history-store"> · {store}</span>}
                    </span>
                    <Badge tone={runTone(run.status)}>{runStatusLabel(run)}</Badge>
                  </span>
                </Tooltip>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/**
 * The targets a store's Screenshots panel lists, with whether the project uses each and its
 * artboards in use. The App Store offers targets the project does not use only when they are
 * phones or tablets; Google Play offers all of them.
 */
export function deviceTargets(
  store: "apple" | "play",
  storeTargets: readonly DesignTarget[],
  projectTargets: readonly string[],
  designs: readonly TargetDesigns[],
): { target: DesignTarget; added: boolean; artboards: TargetArtboard[] }[] {
  return storeTargets
    .filter((t) => store === "play" || projectTargets.includes(t.id) || t.family === "phone" || t.family === "tablet")
    .map((target) => ({
      target,
      added: projectTargets.includes(target.id),
      artboards: designs.find((d) => d.target === target.id)?.designs.flatMap((d) => d.artboards.filter((a) => !a.document.excluded)) ?? [],
    }));
}

export interface DeviceRow {
  targetId: string;
  label: string;
  status: string;
  added: boolean;
}

/** Adds a device to the project's targets, stores them, and opens the device in the designer. */
export function addDeviceTarget(
  project: Pick<UiProject, "id" | "targets">,
  targetId: string,
  store: (targets: string[]) => Promise<unknown>,
  onError: (error: unknown) => void,
) {
  const targets = [...(project.targets ?? []), targetId];
  uiStore.getState().updateProject(project.id, { targets });
  void store(targets).catch(onError);
  uiStore.getState().openScreenshotsFor(project.id, targetId);
}

/** Each device's row: its design's state against the last publish, and how many the store shows. */
export function designDeviceRows(args: {
  store: "apple" | "play";
  targets: readonly DesignTarget[];
  projectTargets: readonly string[];
  targetDesigns: readonly TargetDesigns[];
  publishedAt: number;
  /** The store's image type of every live image of the shown language. */
  liveTypes: readonly string[];
  /** Whether `liveTypes` is the store's answer (a pull), not merely nothing pulled yet. */
  pulled?: boolean;
}): DeviceRow[] {
  return deviceTargets(args.store, args.targets, args.projectTargets, args.targetDesigns).map(({ target, added, artboards }) => {
    const live = args.liveTypes.filter((type) => type === target.slot).length;
    const importedOnly = isImportedOnly(artboards.map((a) => ({ revision: a.revision, documentId: a.document.id })));
    let status: string;
    if (artboards.length === 0) status = "Not designed";
    else if (importedOnly) status = "Same as the store";
    else if (artboards.some((a) => (a.updatedAt ?? Infinity) > args.publishedAt)) status = `${artboards.length} designed · Not published`;
    // The store's answer overrules the runs: a publish that left other screenshots live did not publish these.
    else if (args.pulled && live !== artboards.length) status = `${artboards.length} designed · Not published`;
    else status = `${artboards.length} designed · Published`;
    return { targetId: target.id, label: target.label, added, status: live > 0 ? `${status} · ${live} live` : status };
  });
}

export function ScreenshotsPanel({
  store,
  rows,
  onOpen,
  onAdd,
  addingTarget,
  importable,
  importing,
  copying,
  copySource,
  onImport,
  onCopy,
  phoneDesigned,
}: {
  store: string;
  rows: readonly DeviceRow[];
  onOpen: (targetId: string) => void;
  onAdd: (targetId: string) => void;
  addingTarget: string | null;
  importable: number;
  importing: boolean;
  copying: boolean;
  copySource: string | null;
  onImport: () => void;
  onCopy: () => void;
  phoneDesigned: boolean;
}) {
  return (
    <section className="st-panel" aria-label="Screenshots">
      <header className="st-panel-head">
        <h3>Screenshots</h3>
      </header>
      <p className="st-hint">Designed in Talvoy, per device. Publishing uploads them and replaces the ones on {store}.</p>
      <ul className="st-devices">
        {rows.map((row) => (
          <li key={row.targetId}>
            {row.added ? (
              <button type="button" className="st-device" onClick={() => onOpen(row.targetId)}>
                <span>{row.label}</span>
                <span className="st-device-status">{row.status}</span>
              </button>
            ) : (
              <div className="st-device">
                <span>{row.label}</span>
                <span className="st-device-status">Not added</span>
                <Button size="sm" variant="ghost" aria-label={`Add ${row.label} screenshots`} loading={addingTarget === row.targetId} onClick={() => onAdd(row.targetId)}>
                  Add
                </Button>
              </div>
            )}
          </li>
        ))}
      </ul>
      {!phoneDesigned && (importable > 0 || copySource) && (
        <div className="st-device-actions">
          {importable > 0 && (
            <Button size="sm" variant="secondary" loading={importing} disabled={importing || copying} tooltip={`Copies the ${importable} screenshots from ${store} into the editor`} onClick={onImport}>
              Import from {store}
            </Button>
          )}
          {copySource && (
            <Button size="sm" variant="secondary" loading={copying} disabled={importing || copying} tooltip={`Reuses the ${copySource} design here, in this store's device frames`} onClick={onCopy}>
              Copy {copySource} design
            </Button>
          )}
        </div>
      )}
    </section>
  );
}
