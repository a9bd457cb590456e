// Which App Store version a project edits: the latest version, the next version string, and what
// to do when the project's version can no longer be changed.
import type { AscVersionSummary } from "../native/types";

const RELEASED_STATES = new Set([
  "READY_FOR_SALE",
  "READY_FOR_DISTRIBUTION",
  "PROCESSING_FOR_DISTRIBUTION",
  "PENDING_DEVELOPER_RELEASE",
]);

/** States of versions that are finished with: neither in progress nor in review. */
const SETTLED_STATES = new Set([
  "READY_FOR_SALE",
  "READY_FOR_DISTRIBUTION",
  "REPLACED_WITH_NEW_VERSION",
  "REMOVED_FROM_SALE",
  "DEVELOPER_REMOVED_FROM_SALE",
]);

export const VERSION_STRING = /^\d+(\.\d+)*$/;

const parts = (version: string) => version.split(".").map((p) => (/^\d+$/.test(p) ? Number(p) : 0));

/** Compares two version strings number by number; missing or non-numeric parts count 0. */
export function compareVersionStrings(a: string, b: string): number {
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

/** The version with the highest version string (the first of equals), or null. */
export function latestVersion(versions: readonly AscVersionSummary[]): AscVersionSummary | null {
  let best: AscVersionSummary | null = null;
  for (const v of versions) if (!best || compareVersionStrings(v.versionString, best.versionString) > 0) best = v;
  return best;
}

/** The version string after this one: its last part increased by 1 (a non-numeric last part counts 0). */
export function nextVersionString(version: string): string {
  const pieces = version.split(".");
  const last = pieces.pop() ?? "";
  return [...pieces, String((/^\d+$/.test(last) ? Number(last) : 0) + 1)].join(".");
}

export function hasReleasedVersion(versions: readonly AscVersionSummary[]): boolean {
  return versions.some((v) => RELEASED_STATES.has(v.state));
}

/** A state as the interface writes it: "WAITING_FOR_REVIEW" → "waiting for review". */
export function stateText(state: string): string {
  return state.toLowerCase().replaceAll("_", " ");
}

export interface VersionProblem {
  version: string;
  state: string;
  editableCount: number;
  latestVersion: string;
  inFlight: { version: string; state: string } | null;
}

export type VersionFinding =
  | { kind: "ok" }
  | { kind: "move"; to: AscVersionSummary }
  | { kind: "problem"; problem: VersionProblem };

/**
 * What the project's version means among the app's versions: fine, a move to the only editable
 * version (or, with none editable, to a newer latest version), or a problem that locks the form.
 */
export function versionFinding(
  versions: readonly AscVersionSummary[],
  project: { versionId?: string | undefined; versionString?: string | undefined },
  /** Versions the project was already moved to once: never moved to again. */
  movedBefore: (versionId: string) => boolean = () => false,
): VersionFinding {
  const current = versions.find((v) => v.id === project.versionId);
  if (current?.editable) return { kind: "ok" };
  const editable = versions.filter((v) => v.editable);
  const latest = latestVersion(versions);
  const target = editable.length === 1 ? editable[0]! : editable.length === 0 && latest && latest.id !== project.versionId ? latest : null;
  if (target && !movedBefore(target.id)) return { kind: "move", to: target };
  const version = current?.versionString ?? project.versionString ?? "";
  const inFlight = versions.find((v) => !v.editable && v.id !== project.versionId && !SETTLED_STATES.has(v.state));
  return {
    kind: "problem",
    problem: {
      version,
      state: current ? stateText(current.state) : "no longer available",
      editableCount: editable.length,
      latestVersion: latest?.versionString ?? version,
      inFlight: inFlight ? { version: inFlight.versionString, state: stateText(inFlight.state) } : null,
    },
  };
}
