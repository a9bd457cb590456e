import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import type { LocalBuild, NativeJob } from "../native/types";
import { BuildUploadDialog, JOB_POLL_MS, mergeBuilds, type BuildUploadDialogProps } from "./BuildUploadDialog";
import { renderWithBackend, runWrites, syncRunBackend, testProject } from "./testSupport";

const local = (fileName: string, fields: Partial<LocalBuild> = {}): LocalBuild => ({
  path: `/home/u/orbit/build/${fileName}`,
  fileName,
  kind: "ipa",
  size: 52_428_800,
  modifiedAt: Date.now() - 3_600_000,
  versionName: "1.3.0",
  buildNumber: "54",
  appId: "com.orbit",
  ...fields,
});
const job = (fields: Partial<NativeJob> = {}): NativeJob => ({ id: "job-1", type: "asc_build_upload", status: "running", phase: "uploading_build", progress: 0.02, retryCount: 0, cancellable: true, createdAt: 0, updatedAt: 0, recoveryAvailable: false, ...fields });

function open(props: Partial<BuildUploadDialogProps> = {}, project = testProject({ playPackageName: "com.orbit.android" })) {
  const backend = syncRunBackend();
  const onUploaded = vi.fn();
  renderWithBackend(<BuildUploadDialog project={project} store="apple" credentialId="asc:k" found={[]} onUploaded={onUploaded} onClose={() => {}} {...props} />, backend, project);
  return { backend, onUploaded };
}

const tick = () => act(() => vi.advanceTimersByTimeAsync(1_000));
const poll = () => act(() => vi.advanceTimersByTimeAsync(JOB_POLL_MS));

beforeEach(() => vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] }));
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("BuildUploadDialog", () => {
  it("puts new builds first without repeats", () => {
    const a = local("a.ipa");
    const b = local("b.ipa");
    const c = local("c.ipa");
    expect(mergeBuilds([c, a], [a, b]).map((x) => x.fileName)).toEqual(["c.ipa", "a.ipa", "b.ipa"]);
  });

  it("disables another app's build, selects the first matching one and says when Downloads has none", async () => {
    vi.spyOn(client, "findLocalBuilds").mockResolvedValue([]);
    open({ found: [local("other.ipa", { appId: "com.else" }), local("mine.ipa")] });
    const radios = screen.getAllByRole("radio") as HTMLInputElement[];
    expect(radios.map((r) => [r.disabled, r.checked])).toEqual([
      [true, false],
      [false, true],
    ]);
    expect(screen.getByText("Other app")).toBeTruthy();
    expect(screen.getByText("This build is for com.else")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Look in Downloads" })));
    expect(screen.getByText("No recent .ipa files in Downloads.")).toBeTruthy();
  });

  it.each([
    ["apple", undefined, { credentialId: "asc:k", store: "apple", app: "123", expectedId: "com.orbit" }],
    ["google_play", "alpha", { credentialId: "asc:k", store: "google_play", app: "com.orbit.android", expectedId: "com.orbit.android", track: "alpha" }],
  ] as const)("starts a %s upload with the right payload", async (store, track, expected) => {
    const start = vi.spyOn(client, "startBuildUpload").mockResolvedValue(job());
    vi.spyOn(client, "listJobs").mockResolvedValue([job()]);
    const build = local(store === "apple" ? "a.ipa" : "a.aab", { appId: store === "apple" ? "com.orbit" : "com.orbit.android" });
    open({ store, found: [build] });
    if (track) fireEvent.click(screen.getByRole("radio", { name: /Closed/ }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload" })));
    expect(start).toHaveBeenCalledWith({ ...expected, path: build.path });
  });

  it("polls the job, shows its faces and closes the run when it completes", async () => {
    vi.spyOn(client, "startBuildUpload").mockResolvedValue(job());
    const list = vi.spyOn(client, "listJobs").mockResolvedValue([]);
    const { backend, onUploaded } = open({ found: [local("a.ipa")] });
    // The chooser looked for earlier uploads once; the job poll starts with the upload.
    await act(async () => {});
    expect(list).toHaveBeenCalledTimes(1);
    list.mockClear().mockRejectedValueOnce("Could not read jobs").mockResolvedValueOnce([job({ phase: "apple_processing", progress: 0.9 })]).mockResolvedValue([job({ status: "completed", progress: 1, cancellable: false })]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload" })));
    expect(screen.getByText("Uploading to App Store Connect")).toBeTruthy();
    expect(screen.getByText("1.3.0 (54) · uploading the build")).toBeTruthy();
    const bar = () => screen.getByRole("progressbar", { name: "Uploading to App Store Connect" });
    expect(bar().getAttribute("aria-valuenow")).toBe("2");
    expect(screen.getByText("2%")).toBeTruthy();

    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_MS - 1));
    expect(list).not.toHaveBeenCalled();
    await poll();
    expect(screen.getByText("Could not read jobs")).toBeTruthy();
    await poll();
    expect(screen.queryByText("Could not read jobs")).toBeNull();
    expect(screen.getByText("1.3.0 (54) · Apple is checking the build")).toBeTruthy();
    // The bar follows the job record at every poll.
    expect(bar().getAttribute("aria-valuenow")).toBe("90");
    expect(screen.getByText("90%")).toBeTruthy();
    // One live region, with the share and the phase only: not the title, not the buttons, and
    // not again before a few seconds have passed.
    const live = () => [...document.querySelectorAll("[aria-live]")].map((n) => n.textContent);
    expect(live()).toEqual(["2%, uploading the build"]);
    expect(screen.queryByRole("status")).toBeNull();
    await poll();
    expect(screen.getByText("Uploaded", { selector: "p" })).toBeTruthy();
    // The ending is spoken at once.
    expect(live()).toEqual(["Uploaded"]);
    expect(onUploaded).toHaveBeenCalledTimes(1);
    await poll();
    expect(list).toHaveBeenCalledTimes(3);
    expect(runWrites(backend)).toEqual([
      ["syncRuns:create", { projectId: "p1", kind: "upload_build", provider: "apple" }],
      ["syncRuns:update", { syncRunId: "run-1", status: "running", nativeJobId: "job-1", summary: "Uploading 1.3.0 (54)" }],
      ["syncRuns:update", { syncRunId: "run-1", status: "completed" }],
    ]);
  });

  it("shows a failed job with its error and goes back to the chooser on Try again", async () => {
    vi.spyOn(client, "startBuildUpload").mockResolvedValue(job());
    vi.spyOn(client, "listJobs").mockResolvedValue([job({ status: "failed", progress: 0, error: "BUILD_CHANGED:Prepare the upload again" })]);
    const { backend } = open({ found: [local("a.ipa")] });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload" })));
    await tick();
    expect(screen.getByText("Upload failed")).toBeTruthy();
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "failed", error: "BUILD_CHANGED:Prepare the upload again" }]);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect((screen.getByRole("radio") as HTMLInputElement).checked).toBe(true);
  });

  it("closes the run as cancelled when Cancel upload answers a cancelled job", async () => {
    vi.spyOn(client, "startBuildUpload").mockResolvedValue(job());
    const list = vi.spyOn(client, "listJobs").mockResolvedValue([job()]);
    vi.spyOn(client, "cancelJob").mockResolvedValue(job({ status: "cancelled", cancellable: false }));
    const { backend } = open({ found: [local("a.ipa")] });
    await act(async () => {});
    list.mockClear();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Cancel upload" })));
    const card = screen.getByRole("dialog", { name: "Upload build" });
    expect(within(card).getByText("Upload cancelled", { selector: "p" })).toBeTruthy();
    expect(within(card).getByText("Nothing was sent for review.")).toBeTruthy();
    await tick();
    expect(list).not.toHaveBeenCalled();
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "cancelled" }]);
  });

  it("shows a refused start at the top of the chooser and fails its run", async () => {
    vi.spyOn(client, "startBuildUpload").mockRejectedValue("The build's bundle identifier is com.else, not com.orbit");
    const { backend } = open({ found: [local("a.ipa")] });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload" })));
    expect(screen.getByRole("alert").textContent).toBe("The build's bundle identifier is com.else, not com.orbit");
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "failed", error: "The build's bundle identifier is com.else, not com.orbit" }]);
  });
});
