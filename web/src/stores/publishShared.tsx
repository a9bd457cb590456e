// Pieces both stores' publish dialogs and the builds view share: plan rows, readiness, language and
// screenshot choices, the job view, and the rules behind them. The store's name is a parameter.
import { useEffect, useState, type ReactNode } from "react";
import type { SyncRun } from "../backend/storeRecords";
import type { CommandOperations } from "../native/operations";
import type { NativeJob, PublishPlan } from "../native/types";
import { DocumentIcon, ImageIcon } from "../shared/ui/icons";
import { failureMessage } from "../errors/failure";
import { blobSha256Hex, bytesSha256Hex } from "../uploads/r2Uploads";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { Checkbox, SegmentedControl, ToggleChip } from "../kit/controls";
import { localeCollator } from "../kit/collation";
import { AlertIcon, CheckCircleIcon, CheckIcon, SpinnerIcon } from "../kit/icons";
import { Badge, Notice, ProgressMeter } from "../kit/status";
import type { Artboard } from "../shared/design/schema";
import type { DesignServices } from "./designServices";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { receiveJobs } from "../shared/jobs/jobsFeed";
import { progressWords, useSpokenProgress } from "../shared/ui/spokenProgress";
import "./publishShared.css";

export const TEXTS_AND_SCREENSHOTS_PUBLISHED = "Texts and screenshots published";
export const TEXTS_PUBLISHED = "Texts published";

const PUBLISHED_SUMMARIES = new Set([
  TEXTS_AND_SCREENSHOTS_PUBLISHED,
  "App Store metadata and screenshots verified",
  "Google Play listing and images committed",
]);

export type ScreenshotMode = "keep" | "replace";

// ---------------------------------------------------------------------------------------------
// Rules

/** Lower-case hex SHA-256 of bytes. */
export async function sha256Hex(bytes: ArrayBuffer | Uint8Array | Blob): Promise<string> {
  return bytes instanceof Blob ? blobSha256Hex(bytes) : bytesSha256Hex(bytes);
}

export interface SourceAsset {
  assetId: string;
  url: string;
}

// One fixed locale: the hash is stored natively and compared by later plans, so it must not change
// with the user's language settings.
const assetOrder = localeCollator(undefined, ["en"]);

/**
 * The digest of what a rendered screenshot came from: slot, locale, the localized artboard's JSON
 * text and the [asset id, URL] pairs of the assets that text names. An unchanged design gives the
 * same digest, so a plan can keep the screenshots published from it.
 */
export async function designSourceHash(input: { slot: string; locale: string; artboard: unknown; assets: readonly SourceAsset[] }): Promise<string> {
  const design = JSON.stringify(input.artboard);
  const files = input.assets
    .filter((a) => design.includes(a.assetId))
    .map((a) => [a.assetId, a.url] as [string, string])
    .sort((a, b) => assetOrder.compare(a[0], b[0]));
  const text = JSON.stringify({ slot: input.slot, locale: input.locale, design, files });
  return sha256Hex(new TextEncoder().encode(text));
}

/** The project name as it starts a file name: runs of other characters become "-". */
export function fileSlug(name: string): string {
  const slug = name
    .trim()
    .replace(/[^\p{L}\p{N}_-]+/gu, "-")
    .replace(/^-+|-+$/g, "");
  return slug === "" ? "screenshot" : slug;
}

/** The frame's mapped message of a failure. */
export const publishErrorText = (error: unknown): string => failureMessage(error);

export interface PublishFailure {
  headline: string;
  advice: string;
  recoverable: boolean;
}

const KEY_ADVICE =
  "In Play Console, open Users and permissions, give the service account Admin for this app, click Apply and Save changes, then publish again.";

/** What a failed publish job's error means for the user. */
export function classifyPublishFailure(error: string, store: string): PublishFailure {
  const text = error.toLowerCase();
  const has = (...words: string[]) => words.some((w) => text.includes(w));
  if (has("submit for review", "can't delete screenshot")) {
    return {
      headline: `${store} has locked this version`,
      advice: "It was submitted or released, so it can no longer be changed. Try again with a version that is still being prepared.",
      recoverable: false,
    };
  }
  if (has("process the asset", "rejected this asset")) {
    return { headline: `${store} could not process a screenshot`, advice: "Fix the file below, then try again. Your designs are safe.", recoverable: true };
  }
  if (has("remote_changed", "changed")) {
    return {
      headline: `${store} changed while this was being sent`,
      advice: `Someone edited the listing in ${store} meanwhile. Try again to see the new differences.`,
      recoverable: true,
    };
  }
  if (store === "Google Play" && has("403 at commit")) return { headline: "The key can't publish this app", advice: KEY_ADVICE, recoverable: false };
  if (store === "Google Play" && has("users and permissions")) return { headline: "The key has no access to this app", advice: KEY_ADVICE, recoverable: false };
  if (has("401", "403", "unauthor")) {
    return { headline: `${store} refused the connection`, advice: "The key no longer has access. Reconnect it, then publish again.", recoverable: false };
  }
  if (has("timed out", "timeout", "network")) {
    return { headline: `${store} could not be reached`, advice: "The connection dropped. Try again, your designs are safe.", recoverable: true };
  }
  return { headline: "Publishing did not finish", advice: `${store} rejected the change. Try again, your designs are safe.`, recoverable: true };
}

const PHASES: Readonly<Record<string, string>> = {
  validating: "checking your changes",
  backing_up: "saving a backup",
  reserving: "preparing the screenshot upload",
  uploading: "uploading screenshots",
  processing: "Apple is processing screenshots",
  deleting_existing: "replacing old screenshots",
  updating_metadata: "updating App Store texts",
  editing: "updating store texts",
  committing: "finishing on Google Play",
  verifying: "checking the published result",
  rolling_back: "undoing the failed attempt",
  uploading_build: "uploading the build",
  apple_processing: "Apple is checking the build",
};

/** The phases that handle screenshots: a publish that sends none is updating texts meanwhile. */
const SCREENSHOT_PHASES = new Set(["reserving", "uploading", "processing", "deleting_existing"]);

export function publishPhaseLabel(phase: string, sendsScreenshots = true): string {
  if (!sendsScreenshots && SCREENSHOT_PHASES.has(phase)) return PHASES.editing!;
  return Object.hasOwn(PHASES, phase) ? PHASES[phase]! : phase.replaceAll("_", " ");
}

/** Replace the store's screenshots when some are designed here and not merely imported. */
export function defaultScreenshotMode(designedCount: number, importedOnly: boolean): ScreenshotMode {
  return designedCount > 0 && !importedOnly ? "replace" : "keep";
}

/** True when every artboard is an untouched copy of a store's screenshot. */
export function isImportedOnly(artboards: readonly { revision?: number | undefined; documentId?: string | undefined }[]): boolean {
  return artboards.length > 0 && artboards.every((a) => (a.revision ?? 0) === 0 && (a.documentId ?? "").startsWith("imported-"));
}

export interface TargetCount {
  label: string;
  count: number;
  minScreenshots: number;
}

/** The first target with some but too few screenshots, as the warning that says so. */
export function tooFewScreenshots(store: string, targets: readonly TargetCount[]): string | null {
  const short = targets.find((t) => t.count > 0 && t.count < t.minScreenshots);
  if (!short) return null;
  return `${store} needs at least ${short.minScreenshots} ${short.label} screenshots. Design ${short.minScreenshots - short.count} more, or keep the current ones.`;
}

/** When a store's listing was last published, from the sync runs; 0 when never. */
export function lastPublishedAt(runs: readonly SyncRun[], provider: "apple" | "google_play"): number {
  let latest = 0;
  for (const run of runs) {
    if (run.kind !== "publish" || run.status !== "completed") continue;
    if ((run.provider ?? "apple") !== provider) continue;
    if (!PUBLISHED_SUMMARIES.has(run.summary ?? "")) continue;
    latest = Math.max(latest, run.updatedAt);
  }
  return latest;
}

export const JOB_POLL_MS = 1000;
export const JOB_ENDED: ReadonlySet<string> = new Set(["completed", "failed", "cancelled"]);

/**
 * Lists the jobs every second while `job` has not ended and hands the job of the same id to
 * `onJob`. A failed listing is answered as the returned text, and polling goes on; the next
 * success clears it.
 */
export function useJobPolling(commands: Pick<CommandOperations, "listJobs">, job: NativeJob | null, onJob: (job: NativeJob) => void): string | null {
  const [pollError, setPollError] = useState<string | null>(null);
  const jobId = job?.id;
  const ended = job ? JOB_ENDED.has(job.status) : true;
  useEffect(() => {
    if (!jobId || ended) return;
    const timer = setInterval(() => {
      commands.listJobs().then(
        (jobs) => {
          receiveJobs(jobs);
          const found = jobs.find((j) => j.id === jobId);
          if (found) onJob(found);
          setPollError(null);
        },
        (e) => setPollError(publishErrorText(e)),
      );
    }, JOB_POLL_MS);
    return () => clearInterval(timer);
  }, [commands, jobId, ended, onJob]);
  return pollError;
}

/**
 * The languages a publish sends and those whose screenshots it renders in their own words. The
 * design's language always renders; a changed screenshot choice is stored on the project.
 */
export function usePublishLocales(sb: Pick<StoreBackend, "setScreenshotLocales">, projectId: string, primary: string, initialScreenshots: () => string[]) {
  const [selected, setSelected] = useState<string[]>([primary]);
  const [screenshotLocales, setScreenshotLocales] = useState<string[]>(initialScreenshots);
  const toggleLocale = (code: string) => setSelected((s) => (s.includes(code) ? s.filter((c) => c !== code) : [...s, code]));
  const toggleScreenshots = (code: string) => {
    if (code === primary) return;
    const next = screenshotLocales.includes(code) ? screenshotLocales.filter((c) => c !== code) : [...screenshotLocales, code];
    setScreenshotLocales(next);
    void sb.setScreenshotLocales(projectId, next).catch(() => {});
  };
  return { selected, setSelected, screenshotLocales, toggleLocale, toggleScreenshots };
}

/** Every selected language has a stored draft without conflicts, and nothing fails the checks. */
export function selectionPublishable(selected: readonly string[], drafts: ReadonlyMap<string, { conflictFields: readonly string[] }>, issues: readonly string[]): boolean {
  return (
    selected.length > 0 &&
    selected.every((code) => drafts.has(code)) &&
    issues.length === 0 &&
    !selected.some((code) => (drafts.get(code)?.conflictFields.length ?? 0) > 0)
  );
}

export interface DesignedTarget {
  designLocale: string;
  artboards: readonly { document: unknown }[];
}

/** The selected languages that have words of their own in a design but get the design's screenshots. */
export function untranslatedLocales(
  design: Pick<DesignServices, "hasLocaleContent">,
  targets: readonly DesignedTarget[],
  selected: readonly string[],
  primary: string,
  screenshotLocales: readonly string[],
): string[] {
  const hasOwnContent = (code: string) =>
    targets.some((t) => t.artboards.length > 0 && design.hasLocaleContent(t.artboards.map((a) => a.document as Artboard), code, t.designLocale));
  return selected.filter((code) => code !== primary && !screenshotLocales.includes(code) && hasOwnContent(code));
}

// ---------------------------------------------------------------------------------------------
// Components

export function PlanChangeList({ children }: { children?: ReactNode }) {
  return <ul className="st-plan-list">{children}</ul>;
}

const shown = (text: string) => (text === "" ? "(empty)" : text);

export function PlanChangeRow({
  icon,
  title,
  detail,
  destructive,
  before,
  after,
}: {
  icon?: ReactNode;
  title: ReactNode;
  detail?: ReactNode;
  destructive?: boolean;
  before?: string | undefined;
  after?: string | undefined;
}) {
  return (
    <li className="st-plan-row">
      <span className="st-plan-icon">{icon}</span>
      <div className="st-plan-text">
        <div className="st-plan-title">{title}</div>
        {detail !== undefined && <div className="st-plan-detail">{detail}</div>}
        {before !== undefined && after !== undefined && (
          <div className="st-plan-compare">
            <div>
              <span className="st-plan-compare-label">Store</span>
              <pre className="st-plan-box">{shown(before)}</pre>
            </div>
            <div>
              <span className="st-plan-compare-label">Yours</span>
              <pre className="st-plan-box">{shown(after)}</pre>
            </div>
          </div>
        )}
      </div>
      {destructive ? (
        <Badge tone="amber" title="Overwrites what the store has now.">
          <AlertIcon /> Replaces
        </Badge>
      ) : (
        <span className="st-plan-ok">
          <CheckIcon />
          <span className="u-sr-only">Safe change</span>
        </span>
      )}
    </li>
  );
}

/** The plan's operations, or the line that says there is nothing to send to `remote`. */
export function PlanOperations({ plan, remote, title = (op) => op.summary }: { plan: PublishPlan; remote: string; title?: (op: PublishPlan["operations"][number]) => string }) {
  if (plan.operations.length === 0) return <p className="st-hint">Everything on {remote} already matches. Nothing to send.</p>;
  return (
    <PlanChangeList>
      {plan.operations.map((op) => (
        <PlanChangeRow
          key={op.id}
          icon={op.kind === "metadata_update" ? <DocumentIcon /> : <ImageIcon />}
          title={title(op)}
          detail={op.locale}
          destructive={op.destructive}
          before={op.before}
          after={op.after}
        />
      ))}
    </PlanChangeList>
  );
}

/** The publish dialog's footer: "Check changes" before a plan, the confirmation and "Publish" with one. */
export function PublishFooter({
  plan,
  confirmed,
  onConfirmed,
  busy,
  statusText,
  ready,
  onCancel,
  onCheck,
  onPublish,
}: {
  plan: PublishPlan | null;
  confirmed: boolean;
  onConfirmed: (checked: boolean) => void;
  busy: "prepare" | "execute" | "retry" | null;
  statusText: string | null;
  ready: boolean;
  onCancel: () => void;
  onCheck: () => void;
  onPublish: () => void;
}) {
  const empty = plan !== null && plan.operations.length === 0;
  return (
    <>
      {plan && !empty ? (
        <PublishConfirmCheck checked={confirmed} onChange={onConfirmed} disabled={busy !== null} />
      ) : (
        <span className="st-status-text" role="status">
          {statusText ?? ""}
        </span>
      )}
      <Button variant="secondary" onClick={onCancel}>
        Cancel
      </Button>
      {plan ? (
        <Button disabled={empty || !confirmed || busy !== null} loading={busy === "execute"} onClick={onPublish}>
          {empty ? "Nothing to publish" : "Publish"}
        </Button>
      ) : (
        <Button disabled={!ready || busy !== null} loading={busy === "prepare"} onClick={onCheck}>
          Check changes
        </Button>
      )}
    </>
  );
}

export function PublishReadiness({ loading, ready, summary, issues }: { loading: boolean; ready: boolean; summary?: ReactNode; issues: readonly string[] }) {
  return (
    <div className="st-readiness">
      <div className="st-readiness-row">
        {loading ? (
          <Badge tone="slate">
            <SpinnerIcon /> Checking
          </Badge>
        ) : ready ? (
          <Badge tone="green">Ready</Badge>
        ) : (
          <Badge tone="red">Fix first</Badge>
        )}
        {!loading && summary !== undefined && <span className="st-readiness-summary">{summary}</span>}
      </div>
      {issues.length > 0 && (
        <Notice tone="error">
          {issues.map((issue) => (
            <div key={issue}>{issue}</div>
          ))}
        </Notice>
      )}
    </div>
  );
}

export function PublishLocalePicker({
  locales,
  selected,
  names,
  onToggle,
  replacing,
  primary,
  screenshotLocales,
  onToggleScreenshots,
  imageNoun,
  untranslatedNoun = imageNoun,
  untranslated,
}: {
  locales: readonly string[];
  selected: readonly string[];
  names: (code: string) => string;
  onToggle: (code: string) => void;
  replacing: boolean;
  primary: string;
  screenshotLocales: readonly string[];
  onToggleScreenshots: (code: string) => void;
  imageNoun: string;
  /** What the warning about untranslated languages names; `imageNoun` when not given. */
  untranslatedNoun?: string;
  /** Selected languages whose designs have their own content but are not sent with their own images. */
  untranslated: readonly string[];
}) {
  return (
    <>
      <section className="st-publish-section" aria-label="Languages">
        <h3>Languages</h3>
        <div className="st-chips">
          {locales.map((code) => (
            <ToggleChip key={code} on={selected.includes(code)} onClick={() => onToggle(code)}>
              {names(code)}
            </ToggleChip>
          ))}
        </div>
      </section>
      {replacing && (
        <section className="st-publish-section" aria-label="Localized screenshots">
          <h3>Localized screenshots</h3>
          <p className="st-hint">
            Other languages use the {names(primary)} {imageNoun}.
          </p>
          <div className="st-chips">
            {selected.map((code) => (
              <ToggleChip
                key={code}
                on={code === primary || screenshotLocales.includes(code)}
                disabled={code === primary}
                onClick={() => onToggleScreenshots(code)}
              >
                {names(code)}
              </ToggleChip>
            ))}
          </div>
          {untranslated.length > 0 && (
            <Notice tone="warning">
              {untranslated.map(names).join(", ")}: translated {untranslatedNoun} will not be sent. Turn {untranslated.length > 1 ? "them" : "it"} on to
              include.
            </Notice>
          )}
        </section>
      )}
    </>
  );
}

export function PublishConfirmCheck({ checked, onChange, disabled }: { checked: boolean; onChange: (checked: boolean) => void; disabled?: boolean }) {
  return <Checkbox label="I checked these changes" checked={checked} onChange={onChange} disabled={disabled ?? false} />;
}

export function PublishErrorNotice({
  error,
  store,
  rechecking,
  onRecheck,
  onDismiss,
}: {
  error: unknown;
  store: string;
  rechecking: boolean;
  onRecheck: () => void;
  onDismiss?: () => void;
}) {
  const text = failureMessage(error);
  if (text.includes("REMOTE_CHANGED")) {
    return (
      <Notice
        tone="warning"
        action={
          <Button variant="secondary" size="sm" loading={rechecking} disabled={rechecking} onClick={onRecheck}>
            Check again
          </Button>
        }
      >
        {store} changed while you were reviewing.
      </Notice>
    );
  }
  return <ErrorNotice error={error} {...(onDismiss ? { onDismiss } : {})} />;
}

export function PublishSections({ children }: { children?: ReactNode }) {
  return <div className="st-publish-sections">{children}</div>;
}

export type JobViewState = "running" | "done" | "failed";

export function PublishJobView({
  state,
  title,
  detail,
  progress,
  error,
  actions,
}: {
  state: JobViewState;
  title: ReactNode;
  detail?: ReactNode;
  progress: number;
  error?: string | undefined;
  actions?: ReactNode;
}) {
  return (
    <div className={`st-job st-job-${state}`} role={state === "failed" ? "alert" : "status"}>
      <span className="st-job-icon">{state === "running" ? <SpinnerIcon /> : state === "done" ? <CheckCircleIcon /> : <AlertIcon />}</span>
      <h3 className="st-job-title">{title}</h3>
      {detail !== undefined && <p className="st-job-detail">{detail}</p>}
      {state !== "failed" && <ProgressMeter share={progress} label="Publish progress" announce={false} />}
      {error && <pre className="st-job-error">{error}</pre>}
      {actions && <div className="st-job-actions">{actions}</div>}
    </div>
  );
}

export function ScreenshotModePicker({
  store,
  live,
  designed,
  mode,
  onChange,
  tooFew,
}: {
  store: string;
  live?: number | undefined;
  designed: number;
  mode: ScreenshotMode;
  onChange: (mode: ScreenshotMode) => void;
  tooFew: string | null;
}) {
  return (
    <section className="st-publish-section" aria-label="Screenshots">
      <h3>Screenshots</h3>
      {designed === 0 ? (
        <p className="st-hint">{live ? `The ${live} screenshots on ${store} stay as they are.` : `Screenshots on ${store} stay as they are.`}</p>
      ) : (
        <>
          <SegmentedControl<ScreenshotMode>
            ariaLabel="Screenshots"
            value={mode}
            onChange={onChange}
            options={[
              { value: "keep", label: live !== undefined ? `Keep current (${live})` : "Keep current", description: `Publish texts only. ${store} keeps its screenshots.` },
              { value: "replace", label: `Replace with ${designed} designed`, description: "Upload the screenshots designed in Talvoy instead." },
            ]}
          />
          <p className="st-hint">{mode === "keep" ? `Publish texts only. ${store} keeps its screenshots.` : "Upload the screenshots designed in Talvoy instead."}</p>
          {mode === "replace" && tooFew && <Notice tone="warning">{tooFew}</Notice>}
        </>
      )}
    </section>
  );
}

export type ProgressState = "running" | "done" | "failed";

/**
 * A centred card for a running, finished or failed run. The card itself is not live: only the
 * share and the phase are spoken, at most every few seconds, and the ending at once.
 */
export function ProgressCard({
  state,
  title,
  detail,
  phase,
  progress,
  error,
  actions,
}: {
  state: ProgressState;
  title: ReactNode;
  detail?: ReactNode;
  /** The step as spoken while running. */
  phase?: string | undefined;
  progress?: number;
  error?: string | null;
  actions?: ReactNode;
}) {
  const icon = state === "running" ? <SpinnerIcon size={28} className="tv-spin" /> : state === "done" ? <CheckCircleIcon size={28} /> : <AlertIcon size={28} />;
  const titleText = typeof title === "string" ? title : "Progress";
  const spoken = useSpokenProgress(progressWords(progress ?? 0, phase), state === "running" ? null : [titleText, error].filter(Boolean).join(": "));
  return (
    <div className="ps-progress-card" data-state={state}>
      <span className="u-sr-only" aria-live={state === "failed" ? "assertive" : "polite"} aria-atomic="true">
        {spoken}
      </span>
      <div className={`ps-progress-icon ps-progress-icon-${state}`}>{icon}</div>
      <p className="ps-progress-title">{title}</p>
      {detail && <p className="ps-progress-detail">{detail}</p>}
      {state !== "failed" && <ProgressMeter share={progress ?? 0} label={titleText} announce={false} />}
      {error && <pre className="ps-progress-error">{error}</pre>}
      {actions && <div className="tv-actions ps-progress-actions">{actions}</div>}
    </div>
  );
}
