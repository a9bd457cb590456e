import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { SEVERITY_LABELS, type StoredReview } from "./policyWriting";

export function ReviewConfirmDialog({
  kindLabel,
  onReview,
  onClose,
}: {
  kindLabel: string;
  onReview: () => void;
  onClose: () => void;
}) {
  return (
    <Dialog
      title={`Review ${kindLabel}`}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={onReview}>Review</Button>
        </>
      }
    >
      <p title="An editorial check, not legal advice.">
        AI checks the page against what app review expects: missing sections,
        answers the text contradicts, contact details and blanks left to fill.
      </p>
    </Dialog>
  );
}

/** The stored review beside the document: verdict, summary, findings and the AI fix. */
export function ReviewPanel({
  review,
  revision,
  reviewing,
  fixing,
  onFix,
  onClose,
}: {
  review: StoredReview | null;
  revision: number;
  reviewing: boolean;
  fixing: boolean;
  onFix: () => void;
  onClose: () => void;
}) {
  const current = review?.reviewedRevision === revision;
  return (
    <aside className="pages-review" aria-label="Review">
      <div className="pages-row">
        <h3 title="Editorial feedback, not legal advice.">Review</h3>
        <Button
          size="sm"
          variant="ghost"
          aria-label="Close review"
          onClick={onClose}
        >
          ×
        </Button>
      </div>
      {reviewing && <p>Reviewing…</p>}
      {review && (
        <>
          <div className="pages-row">
            <span className="pages-badge">
              {review.verdict === "ready" ? "Looks ready" : "Needs changes"}
            </span>
            {!current && (
              <span
                className="pages-badge"
                title="The page changed since this review."
              >
                Outdated
              </span>
            )}
          </div>
          <p>{review.summary}</p>
          {review.findings.length > 0 && current && (
            <Button size="sm" variant="ai" disabled={fixing} onClick={onFix}>
              {fixing ? "Fixing…" : "Fix with AI"}
            </Button>
          )}
          <ul className="pages-findings">
            {review.findings.map((finding, i) => (
              <li key={i}>
                <span className={`pages-severity is-${finding.severity}`}>
                  {SEVERITY_LABELS[finding.severity]}
                </span>{" "}
                <strong>{finding.section}</strong>
                <p>{finding.message}</p>
                {finding.suggestion && (
                  <p>{`Suggestion: ${finding.suggestion}`}</p>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
    </aside>
  );
}
