// How the Google Play editor judges a loaded listing: the active language's checks and conflicts,
// every language's state in the sidebar, and whether the listing may be published.
import type { PlayListingLocale, PlayListingRow } from "../../backend/storeRecords";
import { fieldMessage, playListingIssues, playLocaleStatus, type PlayField } from "../../shared/stores/playListingRules";
import { unloadedStatus } from "../listingPieces";

export interface PlayListingReadinessInput {
  rows: readonly PlayListingRow[];
  rowsByLocale: ReadonlyMap<string, PlayListingRow>;
  locales: readonly string[];
  /** The languages with edits not yet saved. */
  unsaved: ReadonlySet<string>;
  draftOf: (code: string) => PlayListingLocale;
  active: string;
  credentialId: string | null;
}

export function playListingReadiness({ rows, rowsByLocale, locales, unsaved, draftOf, active, credentialId }: PlayListingReadinessInput) {
  const activeDraft = draftOf(active);
  const activeRow = rowsByLocale.get(active);
  const issues = playListingIssues(activeDraft);
  // Before the listing was first loaded the form holds no listing to judge.
  const pulled = rows.some((r) => r.remoteFingerprint);
  const showErrors = pulled && (Boolean(activeRow?.remoteFingerprint) || unsaved.has(active));
  const errorOf = (field: PlayField) => (showErrors ? fieldMessage(issues, field) : undefined);
  // A counter turns red below its minimum only once there is a loaded listing to judge.
  const atLeast = (min: number) => (pulled ? { min } : {});
  const conflicts = activeRow?.conflictFields ?? [];
  const failing = locales.filter((code) => playListingIssues(draftOf(code)).length > 0);
  const canPublish =
    Boolean(credentialId) && locales.length > 0 && failing.length < locales.length && !rows.some((r) => r.conflictFields.length > 0) && pulled && unsaved.size === 0;
  const status = (code: string) => (pulled ? playLocaleStatus(rowsByLocale.get(code), draftOf(code), unsaved.has(code)) : unloadedStatus(unsaved.has(code)));
  return { activeDraft, activeRow, issues, pulled, errorOf, atLeast, conflicts, failing, canPublish, status };
}
