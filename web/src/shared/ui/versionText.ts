import { formatBytes } from "../../errors/failure";
import { confirmDialog, type ConfirmOptions } from "../../kit/imperative";

/** One dot-separated part read as a whole number; anything else counts 0. */
function versionPart(part: string | undefined): number {
  if (part === undefined || !/^\d+$/.test(part.trim())) return 0;
  return Number(part.trim());
}

/**
 * Compares two version strings over all their parts (a missing part counts 0): negative, 0 or
 * positive. The update check keeps its own three-part rule in ./updates.
 */
export function compareVersions(a: string, b: string): number {
  const left = a.split(".");
  const right = b.split(".");
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const diff = versionPart(left[i]) - versionPart(right[i]);
    if (diff !== 0) return diff;
  }
  return 0;
}

/** The version with 1 added to its last part: "1.2.9" → "1.2.10". */
export function incrementVersion(version: string): string {
  const parts = version.split(".");
  parts[parts.length - 1] = String(versionPart(parts[parts.length - 1]) + 1);
  return parts.join(".");
}

/** A byte count as "1.5 GB", "3 MB" or "1 KB". */
export const formatSize = formatBytes;

/** A modal confirmation; true when confirmed. */
export function confirmAction(options: Pick<ConfirmOptions, "title" | "message" | "confirmLabel" | "destructive">): Promise<boolean> {
  return confirmDialog(options);
}
