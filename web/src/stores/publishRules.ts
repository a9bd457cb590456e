// The rules behind both stores' publishing and the builds view: what a failure means, how a phase
// reads, which screenshots a publish sends, file names, and when a listing was last published.
import type { SyncRun } from "../backend/storeRecords";
import { failureMessage } from "../errors/failure";

export const TEXTS_AND_SCREENSHOTS_PUBLISHED = "Texts and screenshots published";
export const TEXTS_PUBLISHED = "Texts published";

const PUBLISHED_SUMMARIES = new Set([
  TEXTS_AND_SCREENSHOTS_PUBLISHED,
  "App Store metadata and screenshots verified",
  "Google Play listing and images committed",
]);

export type ScreenshotMode = "keep" | "replace";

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
