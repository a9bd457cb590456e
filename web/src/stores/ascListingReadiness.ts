// How the App Store editor judges its listing: the active language's checks, changes and conflicts,
// every language's state in the sidebar, and whether the listing may be published.
import type { StoreListingRow } from "../backend/storeRecords";
import type { ListingLocale } from "../native/types";
import { effectiveListing, LISTING_FIELDS, listingIssues } from "../shared/stores/listingRules";
import type { VersionProblem } from "./ascVersions";
import { unloadedStatus, type LocaleStatus } from "./listingPieces";

export interface AscListingReadinessInput {
  rows: readonly StoreListingRow[] | undefined;
  rowsByLocale: ReadonlyMap<string, StoreListingRow>;
  locales: readonly string[];
  /** The languages with edits not yet saved. */
  edited: ReadonlySet<string>;
  /** A language's draft as it would be saved and published. */
  effective: (code: string) => ListingLocale;
  active: string;
  firstVersion: boolean;
  credentialId: string | null;
  problem: VersionProblem | null;
}

export function ascListingReadiness({ rows, rowsByLocale, locales, edited, effective, active, firstVersion, credentialId, problem }: AscListingReadinessInput) {
  const activeDraft = effective(active);
  const issues = listingIssues(activeDraft);
  // Before the listing was first loaded the form holds no listing to judge.
  const pulled = (rows ?? []).some((r) => r.remoteFingerprint);
  const errorOf = (field: keyof ListingLocale) => (pulled ? issues.find((i) => i.field === field)?.message : undefined);
  // A counter turns red below its minimum only once there is a loaded listing to judge.
  const atLeast = (min: number) => (pulled ? { min } : {});
  const activeRow = rowsByLocale.get(active);
  const conflicts = activeRow?.conflictFields ?? [];
  const pulledListing = activeRow?.remoteSnapshotV2?.listing;
  const changedFields = pulledListing ? LISTING_FIELDS.filter((f) => effectiveListing(pulledListing, firstVersion)[f] !== activeDraft[f]) : [];
  const anyConflicts = (rows ?? []).some((r) => r.conflictFields.length > 0);
  const failing = locales.filter((code) => listingIssues(effective(code)).length > 0);
  const status = (code: string): LocaleStatus => {
    if (!pulled) return unloadedStatus(edited.has(code));
    if ((rowsByLocale.get(code)?.conflictFields.length ?? 0) > 0) return { label: "Conflict", tone: "red" };
    if (listingIssues(effective(code)).length > 0) return { label: "Needs fixing", tone: "red" };
    if (edited.has(code)) return { label: "Saving", tone: "amber" };
    return { label: "Saved", tone: "green" };
  };
  const canPublish =
    Boolean(credentialId) && !problem && locales.some((code) => listingIssues(effective(code)).length === 0) && !anyConflicts && pulled && edited.size === 0;
  return { activeDraft, issues, pulled, errorOf, atLeast, conflicts, pulledListing, changedFields, anyConflicts, failing, status, canPublish };
}
