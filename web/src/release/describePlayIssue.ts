// What the issue list shows for a change Google Play refused, with the remedy that fits it.
import type { ReleaseIssue } from "../native/types";
import type { PlayConsoleLinks } from "../shared/stores/consoleLinks";
import type { IssueDescription } from "./describeAppleIssue";

/** How a retry sends the refused change again. */
export type PlayRetry = "draft" | "withoutReview";

/** The refused change was a rollout change, which can never become a draft. */
export function describePlayIssue(issue: ReleaseIssue, links: PlayConsoleLinks | null, fromRollout = false): IssueDescription {
  const tooltip = (hint?: string) => [hint, issue.detail].filter((t) => t).join("\n\n") || undefined;
  const out = (label: string, extra: Omit<IssueDescription, "label"> = {}, hint?: string): IssueDescription => {
    const text = tooltip(hint);
    return { label, ...extra, ...(text ? { hint: text } : {}) };
  };
  const open = (url: string | undefined) => (url ? { fix: { kind: "url" as const, label: "Open", url } } : {});
  switch (issue.kind) {
    case "draft_app":
      return out(
        "Finish the app setup in Play Console",
        {
          ...(fromRollout ? {} : { fix: { kind: "retry", label: "Save as draft", retry: "draft" satisfies PlayRetry } }),
          ...(links ? { link: { label: "Dashboard", url: links.dashboard } } : {}),
        },
        "Until Google reviews the app once, releases can only be drafts. Finish the Dashboard tasks, then send it from Play Console.",
      );
    case "managed_publishing":
      return out(
        "Managed publishing is on",
        {
          fix: { kind: "retry", label: "Save without sending", retry: "withoutReview" satisfies PlayRetry },
          ...(links ? { link: { label: "Publishing overview", url: links.publishing } } : {}),
        },
        "Changes wait until you send them from Publishing overview.",
      );
    case "version_code":
      return out("This version code is already used", {}, "Every bundle needs a higher version code than the last one.");
    case "target_sdk":
      return out("Target a newer Android version", open(links?.dashboard));
    case "bundle_missing":
      return out("This bundle is not in Google Play", open(links?.bundles));
    case "permission":
      return out(
        "The key can't release this app",
        links ? { fix: { kind: "url", label: "Users and permissions", url: links.users } } : {},
        "Give the service account the release permissions for this app.",
      );
    default:
      return out("Google Play refused it", open(links?.releases));
  }
}
