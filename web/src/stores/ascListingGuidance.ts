// What the App Store listing editor asks for next: a locked version to move past, a refresh, conflicts
// or red fields to fix. Null when nothing stands in the way.
import type { AscConsoleLinks } from "../shared/stores/consoleLinks";
import { RECONNECT_APPLE } from "../shared/stores/useStoreCredential";
import type { VersionProblem } from "./ascVersions";

export interface ListingGuidance {
  text: string;
  action?: { label: string; run: () => void };
  /** The version can no longer be changed: the form stays locked. */
  locked?: boolean;
}

export interface ListingGuidanceState {
  rowsLoaded: boolean;
  /** Whether the keys on this computer have been read: until then nothing is said about them. */
  keysLoaded: boolean;
  credentialId: string | null;
  problem: VersionProblem | null;
  pulled: boolean;
  anyConflicts: boolean;
  /** The languages whose drafts have red fields. */
  failing: readonly string[];
  active: string;
  names: (code: string) => string;
  links: AscConsoleLinks | null;
  openExternal: (url: string) => void;
  openDialog: (dialog: "newVersion" | "connect") => void;
  openSettings: () => void;
}

export function ascListingGuidance({
  rowsLoaded,
  keysLoaded,
  credentialId,
  problem,
  pulled,
  anyConflicts,
  failing,
  active,
  names,
  links,
  openExternal,
  openDialog,
  openSettings,
}: ListingGuidanceState): ListingGuidance | null {
  if (!rowsLoaded || !keysLoaded) return null;
  // No App Store Connect key is here at all (any one would be chosen): the project's app is
  // reached again once its key is added in Settings.
  if (!credentialId) return { text: RECONNECT_APPLE, action: { label: "Open Settings", run: openSettings } };
  if (problem) {
    const { version, state, editableCount, latestVersion: latestString, inFlight } = problem;
    if (editableCount === 0 && inFlight) {
      return {
        text: `Version ${version} is ${state}, and ${inFlight.version} is ${inFlight.state}. Apple allows one version in progress, so the next one can start after ${inFlight.version} is released or rejected.`,
        ...(links ? { action: { label: "Open App Store Connect", run: () => openExternal(links.version) } } : {}),
        locked: true,
      };
    }
    if (editableCount === 0) {
      const text =
        version === latestString
          ? `Version ${version} is ${state} on Apple and can no longer be changed. Create a new version to carry on.`
          : `Apple is on version ${latestString} now, and ${version} can no longer be changed. Create a new version to carry on.`;
      return { text, action: { label: "New version", run: () => openDialog("newVersion") }, locked: true };
    }
    return {
      text: `Version ${version} is ${state} on Apple and can no longer be changed. Pick one of the ${editableCount} versions in progress.`,
      action: { label: "Pick version", run: () => openDialog("connect") },
      locked: true,
    };
  }
  if (!pulled) return { text: "Next: click Refresh to load the listing from Apple." };
  if (anyConflicts) return { text: "Resolve the conflicts below before publishing." };
  if (failing.includes(active)) return { text: "Next: fix the red fields below." };
  if (failing.length > 0) return { text: `${failing.map(names).join(", ")} will be left out until their red fields are filled in.` };
  return null;
}
