import type { ReleaseIssue } from "../native/types";
import type { AppStoreConnectLinks } from "../shared/stores/appStoreConnectLinks";

export type IssueFix =
  | { kind: "url"; label: string; url: string }
  | { kind: "stores"; label: string }
  | { kind: "settings"; label: string }
  | { kind: "retry"; label: string; retry: unknown };

/** What the issue list shows for one release issue. */
export interface IssueDescription {
  label: string;
  fix?: IssueFix;
  hint?: string;
  link?: { label: string; url: string };
}

type Page = "privacy" | "appInfo" | "pricing" | "version" | "testFlight";

const APPLE_ISSUES: Record<string, { label: string; open?: Page; fix?: "stores" | "settings"; hint?: string }> = {
  app_privacy: { label: "Answer the App Privacy questions", open: "privacy" },
  age_rating: { label: "Fill in the age rating", open: "appInfo" },
  content_rights: { label: "Answer the content rights question", open: "appInfo" },
  pricing: { label: "Set a price and availability", open: "pricing" },
  category: { label: "Choose a category", open: "appInfo" },
  screenshots: { label: "Add screenshots", fix: "stores" },
  listing_text: { label: "Complete the store texts", fix: "stores" },
  review_contact: {
    label: "Add App Review contact details",
    open: "version",
    hint: "Name, phone and email for Apple's reviewers, plus a demo account if the app needs one.",
  },
  export_compliance: { label: "Answer the encryption question" },
  export_compliance_documents: {
    label: "Encryption needs documents",
    open: "version",
    hint: "Apps with their own encryption upload export documents in App Store Connect.",
  },
  build_processing: { label: "This build is still processing" },
  build_version: { label: "This build belongs to another version" },
  build_invalid: { label: "This build can't be sent", open: "testFlight" },
  already_submitted: { label: "Already sent for review" },
  permission: { label: "This key can't send for review", fix: "settings", hint: "Use an App Store Connect key with the App Manager or Admin role." },
};

const OTHER = { label: "App Store Connect refused it", open: "version" as Page };

/** The label, fix and hint of an App Store release issue; "Open" links need the app's links. */
export function describeAppleIssue(issue: ReleaseIssue, links: AppStoreConnectLinks | null): IssueDescription {
  const row = Object.hasOwn(APPLE_ISSUES, issue.kind) ? APPLE_ISSUES[issue.kind]! : OTHER;
  const out: IssueDescription = { label: row.label };
  if ("open" in row && row.open && links) out.fix = { kind: "url", label: "Open", url: links[row.open] };
  if ("fix" in row && row.fix === "stores") out.fix = { kind: "stores", label: "Stores" };
  if ("fix" in row && row.fix === "settings") out.fix = { kind: "settings", label: "Settings" };
  if ("hint" in row && row.hint) out.hint = row.hint;
  return out;
}
