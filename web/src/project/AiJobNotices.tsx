import { useEffect, useRef, useState } from "react";
import { useMutation, useQuery } from "../backend/hooks";
import { Button } from "../kit/Button";
import { Toast, ToastStack } from "../kit/status";
import { uiStore, useUiStore } from "../store/uiStore";
import { useSaveLogo } from "./useSaveLogo";

export const SEEN_AFTER_MS = 20_000;
const MAX_NOTICES = 4;

export interface AiImageJob {
  id: string;
  projectId: string;
  kind: string;
  status: "running" | "complete" | "failed";
  transparent?: boolean;
  applied?: boolean;
  seen?: boolean;
  outputs?: { storageId: string; url: string }[];
}

/** What a job is called in its notices. */
export function jobLabel(job: Pick<AiImageJob, "kind" | "transparent">): string {
  switch (job.kind) {
    case "logo_concepts":
      return job.transparent ? "Logo ideas" : "App icon ideas";
    case "logo_final":
      return job.transparent ? "Logo" : "App icon";
    case "logo_mark":
      return "Logo";
    case "enhance":
      return "AI Enhance";
    default:
      return "Image";
  }
}

/** The project section a finished job opens. */
export const jobSection = (job: Pick<AiImageJob, "kind">) => (job.kind.startsWith("logo_") ? "app-icon" : "screenshots");

export function jobTitle(job: AiImageJob): string {
  const label = jobLabel(job);
  if (job.status === "running") return job.kind === "enhance" ? "Running AI Enhance…" : `Generating ${label.toLowerCase()}…`;
  if (job.status === "failed") return `${label} failed`;
  return `${label} ${job.kind === "logo_mark" ? "saved" : "ready"}`;
}

/** Notices about the user's AI image jobs; a finished logo mark becomes the project's logo. */
export function AiJobNotices() {
  const jobs = useQuery<AiImageJob[]>("ai/imageJobs:mine", {});
  const markSeen = useMutation("ai/imageJobs:markSeen");
  const markApplied = useMutation("ai/imageJobs:markApplied");
  const saver = useSaveLogo();
  const view = useUiStore((s) => s.view);
  const activeProject = useUiStore((s) => s.activeProjectId);
  const tabs = useUiStore((s) => s.projectTabs);
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const applying = useRef(new Set<string>());
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const visible = (jobs ?? []).filter((j) => !j.seen && !hidden.has(j.id)).slice(0, MAX_NOTICES);
  const seen = (ids: string[]) => {
    if (ids.length === 0) return;
    setHidden((h) => new Set([...h, ...ids]));
    void markSeen({ jobIds: ids }).catch(() => undefined);
  };

  useEffect(() => {
    for (const job of jobs ?? []) {
      if (job.kind !== "logo_mark" || job.status !== "complete" || job.applied || applying.current.has(job.id)) continue;
      const output = job.outputs?.[0];
      if (!output) continue;
      applying.current.add(job.id);
      void saver
        .saveLogo(job.projectId, output.url)
        .then(() => markApplied({ jobIds: [job.id] }))
        .catch(() => applying.current.delete(job.id));
    }
  }, [jobs, saver, markApplied]);

  const finishedKey = visible
    .filter((j) => j.status !== "running")
    .map((j) => j.id)
    .join(",");
  useEffect(() => {
    const finished = visible.filter((j) => j.status !== "running");
    const here = finished.filter((j) => view === "project" && activeProject === j.projectId && tabs[j.projectId] === jobSection(j));
    seen(here.map((j) => j.id));
    for (const job of finished) {
      if (timers.current.has(job.id)) continue;
      timers.current.set(
        job.id,
        setTimeout(() => seen([job.id]), SEEN_AFTER_MS),
      );
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the finished notices
  }, [finishedKey, view, activeProject, tabs]);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const t of pending.values()) clearTimeout(t);
    };
  }, []);

  if (visible.length === 0) return null;
  return (
    <div className="pj-notices">
      <ToastStack>
        {visible.map((job) => (
          <Toast
            key={job.id}
            tone={job.status === "running" ? "running" : job.status === "failed" ? "error" : "success"}
            title={jobTitle(job)}
            onDismiss={job.status === "running" ? undefined : () => seen([job.id])}
            action={
              job.status === "complete" ? (
                <Button
                  size="sm"
                  variant="secondary"
                  onClick={() => {
                    seen([job.id]);
                    uiStore.getState().setProjectTab(job.projectId, jobSection(job));
                  }}
                >
                  Open
                </Button>
              ) : undefined
            }
          />
        ))}
      </ToastStack>
    </div>
  );
}
