import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import type { SyncRun } from "../../backend/storeRecords";
import { createDemoBackend } from "../../native/demoBackend";
import type { NativeJob } from "../../native/types";
import { receiveJobs } from "./jobsFeed";
import { ProjectJobsList } from "./ProjectJobs";
import { JOB_TYPES, jobTitle } from "./projectJobs";
import { PROJECT_JOBS_POLL_MS, useProjectJobs } from "./useProjectJobs";

const job = (id: string, type: string, fields: Partial<NativeJob>): NativeJob => ({ id, type, status: "failed", phase: "uploading_build", progress: 0.3, retryCount: 0, cancellable: false, createdAt: 0, updatedAt: 0, recoveryAvailable: false, ...fields });
const run = (id: string, nativeJobId: string, summary: string): SyncRun => ({ _id: id, projectId: "p1", kind: "upload_build", status: "failed", summary, nativeJobId, createdAt: 0, updatedAt: 0 });

/** What a restart leaves: an interrupted bundle upload, a running build upload, and jobs the Builds view must not list. */
const LEFT = [
  job("j1", "play_bundle_upload", { createdAt: 2, error: "The upload was interrupted when Talvoy closed. Retry to send it again." }),
  job("j2", "asc_build_upload", { status: "running", progress: 0.4, createdAt: 1, cancellable: true }),
  job("j3", "play_publish", { createdAt: 3, error: "Publish failed" }),
  job("j4", "play_bundle_upload", { createdAt: 4, error: "Another project's upload" }),
  job("j5", "play_bundle_upload", { status: "completed", progress: 1, createdAt: 5 }),
];
const RUNS = [run("r1", "j1", "Uploading 2.0 (12)"), run("r2", "j2", "Uploading 1.3.0 (54)"), run("r3", "j3", "Publish listing"), run("r5", "j5", "Uploading 1.9 (11)")];

function Host({ commands, onCompleted }: { commands: ReturnType<typeof createDemoBackend>; onCompleted?: (job: NativeJob) => void }) {
  const jobs = useProjectJobs({ projectId: "p1", types: JOB_TYPES.buildUploads, active: true, commands, ...(onCompleted ? { onCompleted } : {}) });
  return <ProjectJobsList jobs={jobs} />;
}

function show(options: { history?: () => SyncRun[]; onCompleted?: (job: NativeJob) => void } = {}) {
  const backend: FakeBackend = createFakeBackend({
    queries: { "syncRuns:history": (args) => (args.projectId === "p1" ? (options.history ?? (() => RUNS))() : []) },
    mutations: { "syncRuns:update": () => null },
  });
  const commands = createDemoBackend({ jobs: LEFT });
  const view = render(
    <BackendContext.Provider value={backend}>
      <Host commands={commands} {...(options.onCompleted ? { onCompleted: options.onCompleted } : {})} />
    </BackendContext.Provider>,
  );
  return { backend, commands, view };
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const rows = () => within(screen.getByRole("region", { name: "Jobs" })).queryAllByText(/^Uploading /, { selector: "strong" }).map((s) => s.textContent);
const updates = (backend: FakeBackend) => backend.calls.filter((c) => c.name === "syncRuns:update").map((c) => c.args);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
});
afterEach(() => vi.useRealTimers());

describe("the project's earlier jobs", () => {
  it("lists the family's running and failed jobs of the project, newest first, with the failure text", async () => {
    show();
    await settle();
    expect(rows()).toEqual(["Uploading 2.0 (12)", "Uploading 1.3.0 (54)"]);
    const failed = screen.getByRole("alert");
    expect(within(failed).getByText("Failed")).toBeTruthy();
    expect(within(failed).getByText("The upload was interrupted when Talvoy closed. Retry to send it again.")).toBeTruthy();
    expect(within(failed).getByRole("button", { name: "Retry Uploading 2.0 (12)" })).toBeTruthy();
    expect(within(failed).getByRole("button", { name: "Dismiss Uploading 2.0 (12)" })).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Uploading 1.3.0 (54)" }).getAttribute("aria-valuenow")).toBe("40");
    expect(screen.getByText("uploading build")).toBeTruthy();
    expect(screen.queryByText("Publish listing")).toBeNull();
  });

  it("retries a failed job, follows it to its end and closes its run", async () => {
    const onCompleted = vi.fn();
    const { backend } = show({ onCompleted });
    await settle();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Retry / })));
    expect(screen.getByRole("progressbar", { name: "Uploading 2.0 (12)" }).getAttribute("aria-valuenow")).toBe("2");
    expect(updates(backend)).toEqual([{ syncRunId: "r1", status: "running", nativeJobId: "j1" }]);

    await act(() => vi.advanceTimersByTimeAsync(PROJECT_JOBS_POLL_MS));
    expect(rows()).toEqual(["Uploading 1.3.0 (54)"]);
    expect(updates(backend).at(-1)).toEqual({ syncRunId: "r1", status: "completed", nativeJobId: "j1" });
    expect(onCompleted).toHaveBeenCalledTimes(1);
    // Its end is confirmed as a first upload's is, until dismissed.
    const done = screen.getByText("Uploaded").closest("[role=status]") as HTMLElement;
    expect(done.textContent).toBe("2.0 (12)UploadedSaved as a draft. Send it when you are ready.Dismiss");
    fireEvent.click(within(done).getByRole("button", { name: /^Dismiss / }));
    expect(screen.queryByText("Uploaded")).toBeNull();
  });

  it("keeps a dismissed job out of sight after a restart", async () => {
    const first = show();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: /^Dismiss / }));
    expect(rows()).toEqual(["Uploading 1.3.0 (54)"]);
    first.view.unmount();
    show();
    await settle();
    expect(rows()).toEqual(["Uploading 1.3.0 (54)"]);
  });

  it("says when the jobs cannot be read and reads them again on Try again", async () => {
    let failing = true;
    show({
      history: () => {
        if (failing) throw new Error("History is unavailable right now.");
        return RUNS;
      },
    });
    await settle();
    const panel = screen.getByRole("alert");
    expect(panel.textContent).toContain("Earlier jobs could not load");
    expect(panel.textContent).toContain("History is unavailable right now.");
    failing = false;
    fireEvent.click(within(panel).getByRole("button", { name: "Try again" }));
    await settle();
    expect(rows()).toEqual(["Uploading 2.0 (12)", "Uploading 1.3.0 (54)"]);
  });

  it.each([
    ["asc_publish", "Native App Store publish job started", "Publish to App Store"],
    ["play_publish", "Native Google Play publish job started", "Publish to Google Play"],
    ["asc_build_upload", "Uploading 1.3.0 (54)", "Uploading 1.3.0 (54)"],
    ["play_bundle_upload", undefined, "Build upload"],
  ])("titles a %s job by what it does", (type, summary, title) => {
    expect(jobTitle({ job: job("j", type, {}), run: { ...run("r", "j", ""), ...(summary === undefined ? { summary: undefined } : { summary }) } })).toBe(title);
  });
});

describe("a job nobody in this view started", () => {
  const resumed = job("jp", "asc_publish", { status: "running", phase: "uploading", progress: 0.5, createdAt: 9, updatedAt: 9 });
  const openRun: SyncRun = { ...run("rp", "jp", "Native App Store publish job started"), kind: "publish", status: "running" };

  function PublishHost({ commands, onCompleted, endedSummary }: { commands: { listJobs: () => Promise<NativeJob[]>; retryJob: (id: string) => Promise<NativeJob> }; onCompleted: () => void; endedSummary?: () => Promise<string> }) {
    const jobs = useProjectJobs({ projectId: "p1", types: JOB_TYPES.applePublish, active: true, commands, onCompleted, ...(endedSummary ? { endedSummary } : {}) });
    return <ProjectJobsList jobs={jobs} />;
  }

  function showPublish(listed: () => NativeJob[], endedSummary?: () => Promise<string>) {
    let history = [openRun];
    const backend: FakeBackend = createFakeBackend({
      queries: { "syncRuns:history": () => history },
      mutations: {
        "syncRuns:update": (args) => {
          history = history.map((r) => (r._id === args.syncRunId ? { ...r, status: args.status as SyncRun["status"] } : r));
          return null;
        },
      },
    });
    const onCompleted = vi.fn();
    const commands = { listJobs: async () => listed(), retryJob: async () => resumed };
    const view = (
      <BackendContext.Provider value={backend}>
        <PublishHost commands={commands} onCompleted={onCompleted} {...(endedSummary ? { endedSummary } : {})} />
        <PublishHost commands={commands} onCompleted={onCompleted} {...(endedSummary ? { endedSummary } : {})} />
      </BackendContext.Provider>
    );
    render(view);
    return { backend, onCompleted };
  }

  it("follows a publish resumed at start-up to its end, closes its run once and refreshes once", async () => {
    let current = resumed;
    const { backend, onCompleted } = showPublish(() => [current], async () => "Texts and screenshots published");
    await settle();
    expect(screen.getAllByRole("progressbar", { name: "Publish to App Store" })).toHaveLength(2);
    current = { ...resumed, status: "completed", progress: 1, updatedAt: 20 };
    await act(() => vi.advanceTimersByTimeAsync(PROJECT_JOBS_POLL_MS));
    await settle();
    expect(screen.queryByRole("region", { name: "Jobs" })).toBeNull();
    expect(updates(backend)).toEqual([{ syncRunId: "rp", status: "completed", nativeJobId: "jp", summary: "Texts and screenshots published" }]);
    expect(onCompleted).toHaveBeenCalledTimes(1);
  });

  it("waits with the refresh of a finished publish until the view is ready for it", async () => {
    function WaitingHost({ ready, onCompleted }: { ready: boolean; onCompleted: () => void }) {
      useProjectJobs({ projectId: "p1", types: JOB_TYPES.applePublish, active: true, ready, onCompleted, commands: { listJobs: async () => [{ ...resumed, status: "completed", updatedAt: 40 }], retryJob: async () => resumed } });
      return null;
    }
    const backend = createFakeBackend({ queries: { "syncRuns:history": () => [openRun] }, mutations: { "syncRuns:update": () => null } });
    const onCompleted = vi.fn();
    const view = render(<BackendContext.Provider value={backend}><WaitingHost ready={false} onCompleted={onCompleted} /></BackendContext.Provider>);
    await settle();
    expect(updates(backend)).toHaveLength(1);
    expect(onCompleted).not.toHaveBeenCalled();
    view.rerender(<BackendContext.Provider value={backend}><WaitingHost ready onCompleted={onCompleted} /></BackendContext.Provider>);
    await settle();
    expect(onCompleted).toHaveBeenCalledTimes(1);
  });

  it("closes the run of a publish that finished while the view was away, and takes another view's answer", async () => {
    const { backend, onCompleted } = showPublish(() => [resumed]);
    await settle();
    expect(updates(backend)).toEqual([]);
    // The publish dialog's own listing reaches this view without it asking.
    await act(async () => receiveJobs([{ ...resumed, status: "failed", error: "Apple answered 500", updatedAt: 30 }]));
    await settle();
    expect(updates(backend)).toEqual([{ syncRunId: "rp", status: "failed", nativeJobId: "jp", error: "Apple answered 500" }]);
    expect(screen.getAllByText("Apple answered 500")).toHaveLength(2);
    expect(onCompleted).not.toHaveBeenCalled();
  });
});
