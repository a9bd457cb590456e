import "./jobs.css";
import { useId } from "react";
import { Button } from "../../kit/Button";
import { FailedPanel } from "../../kit/panelStates";
import { Badge, Notice, ProgressMeter } from "../../kit/status";
import { isActiveJob, jobEnding, jobTitle, retryRestores, type ProjectJob } from "./projectJobs";
import type { ProjectJobs } from "./useProjectJobs";

const STATUS_LABELS: Record<string, string> = { queued: "Waiting to start", waiting: "Waiting", running: "Running", failed: "Failed" };

/** The phase as the user reads it, when the view has no words of its own for it. */
const plainPhase = (phase: string) => phase.replaceAll("_", " ");

/**
 * The running and failed jobs of a view's family of work: progress for the running ones, the
 * failure text with Retry and Dismiss for the failed ones, and how a job retried here ended, with
 * Dismiss (`endedText` words it, when the view knows more than the job). Nothing while there are none.
 */
export function ProjectJobsList({
  jobs,
  phaseLabel = plainPhase,
  endedText,
}: {
  jobs: ProjectJobs;
  phaseLabel?: (phase: string) => string;
  endedText?: (item: ProjectJob) => string | undefined;
}) {
  const ids = useId();
  if (jobs.failure) return <FailedPanel title="Earlier jobs could not load" message={jobs.failure} onRetry={jobs.reload} />;
  if (jobs.items.length === 0) return null;
  return (
    <section aria-label="Jobs" className="jb-list">
      {jobs.items.map((item, i) => {
        const { job } = item;
        const title = jobTitle(item);
        // Each failed job's Retry and Dismiss are named with its title: two failed jobs, two of each.
        const id = (part: string) => `${ids}-${i}-${part}`;
        const named = (part: string) => ({ id: id(part), "aria-labelledby": `${id(part)} ${id("title")}` });
        const heading = (
          <span className="tv-row tv-gap-xs">
            <strong id={id("title")}>{title}</strong>
            <Badge tone={job.status === "failed" ? "red" : "blue"}>{STATUS_LABELS[job.status] ?? job.status}</Badge>
          </span>
        );
        if (isActiveJob(job)) {
          return (
            <Notice key={job.id}>
              {heading}
              <ProgressMeter share={job.progress} phase={phaseLabel(job.phase)} label={title} />
            </Notice>
          );
        }
        const ending = job.status === "failed" ? null : jobEnding(item, jobs.endings[job.id]);
        if (ending) {
          return (
            <Notice key={job.id} tone={ending.tone} onDismiss={() => jobs.dismiss(job.id)}>
              <span className="tv-row tv-gap-xs">
                <strong>{title}</strong>
                <Badge tone={ending.tone === "success" ? "green" : "blue"}>{ending.badge}</Badge>
              </span>
              <div>{endedText?.(item) ?? ending.text}</div>
            </Notice>
          );
        }
        const retryError = jobs.retryErrors[job.id];
        // A retry that puts the store back says so before it runs.
        const restores = retryRestores(job);
        return (
          <Notice
            key={job.id}
            tone="error"
            action={
              <>
                <Button variant="secondary" size="sm" {...named("retry")} loading={jobs.retrying === job.id} disabled={jobs.retrying !== null} onClick={() => void jobs.retry(job.id)}>
                  {restores ? "Undo on App Store" : "Retry"}
                </Button>
                <Button variant="ghost" size="sm" {...named("dismiss")} onClick={() => jobs.dismiss(job.id)}>
                  Dismiss
                </Button>
              </>
            }
          >
            {heading}
            <div>{job.error ?? "It stopped before it finished."}</div>
            {restores && <div>Undo puts back the screenshots and texts the App Store had before this publish. Your designs stay.</div>}
            {retryError && <div>{retryError}</div>}
          </Notice>
        );
      })}
    </section>
  );
}
