import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import type { AppleBuild, AppleReleaseStatus, AppleVersion } from "../native/types";
import { AppleReleasePanel } from "./AppleReleasePanel";
import { renderWithBackend, runWrites, syncRunBackend, testProject } from "./testSupport";
import { clearReleaseStatusCache } from "./useReleaseStatus";

const build = (n: string, fields: Partial<AppleBuild> = {}): AppleBuild => ({ id: `b${n}`, buildNumber: n, versionString: "1.3.0", processingState: "VALID", expired: false, uploadedAt: new Date(Date.now() - 120_000).toISOString(), ...fields });
const draft = (fields: Partial<AppleVersion> = {}): AppleVersion => ({ id: "v13", versionString: "1.3.0", state: "PREPARE_FOR_SUBMISSION", phase: "draft", ...fields });
const status = (fields: Partial<AppleReleaseStatus>): AppleReleaseStatus => ({ builds: [], fetchedAt: Date.now(), ...fields });

function stubNative(answer: AppleReleaseStatus, credentials = [{ id: "asc:k", kind: "app_store_connect" as const, label: "Key", configured: true }]) {
  vi.spyOn(client, "listCredentials").mockResolvedValue(credentials);
  vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
  vi.spyOn(client, "findLocalBuilds").mockResolvedValue([]);
  return vi.spyOn(client, "getAppleReleaseStatus").mockResolvedValue(answer);
}

async function show(options: { failCreate?: boolean; project?: ReturnType<typeof testProject> } = {}) {
  const backend = syncRunBackend(options);
  const onSummary = vi.fn();
  renderWithBackend(<AppleReleasePanel project={options.project ?? testProject()} active storeSwitcher={<span>switch</span>} onSummary={onSummary} />, backend, options.project);
  await act(async () => {});
  return { backend, onSummary };
}

/** Answers the confirmation dialog that is open now. */
async function answerConfirm(title: string, button: string) {
  const dialog = await screen.findByRole("dialog", { name: title });
  await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: button })));
  await act(async () => {});
}

beforeEach(() => clearReleaseStatusCache());
afterEach(() => vi.restoreAllMocks());

describe("AppleReleasePanel content", () => {
  it("asks for a key without a configured credential, and for the app without an app id", async () => {
    stubNative(status({}), [{ id: "asc:k", kind: "app_store_connect", label: "Key", configured: false }]);
    await show();
    expect(screen.getByText("Connect to App Store")).toBeTruthy();
    expect(screen.getByText("Add an App Store Connect key first.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Open Settings" })).toBeTruthy();
  });

  it("offers Stores when the project has no App Store app", async () => {
    const load = stubNative(status({}));
    await show({ project: testProject({ ascAppId: "" }) });
    expect(screen.getByRole("button", { name: "Connect in Stores" })).toBeTruthy();
    expect(load).not.toHaveBeenCalled();
  });

  it("lists the builds of a draft with their states, selecting the first usable one, and reports the summary", async () => {
    stubNative(status({ live: { ...draft({ id: "v12", versionString: "1.2.0", phase: "live" }) }, current: draft(), builds: [build("53", { processingState: "PROCESSING" }), build("52"), build("51", { versionString: "1.4.0" })] }));
    const { onSummary } = await show();
    expect(screen.getByText("Live 1.2.0")).toBeTruthy();
    const list = screen.getByRole("radiogroup", { name: "Build" });
    const radios = within(list).getAllByRole("radio") as HTMLInputElement[];
    expect(radios.map((r) => [r.disabled, r.checked])).toEqual([
      [true, false],
      [false, true],
      [true, false],
    ]);
    expect(within(list).getByText("Processing")).toBeTruthy();
    expect(within(list).getByText("Other version")).toBeTruthy();
    expect(screen.getByText("Apple is still processing this build")).toBeTruthy();
    expect(onSummary).toHaveBeenLastCalledWith({ label: "Draft", tone: "slate" });
  });

  it("names the newest build for a new version when nothing is in progress", async () => {
    stubNative(status({ live: draft({ versionString: "1.2.0", phase: "live" }), newestBuild: build("60") }));
    await show();
    expect(screen.getByText(/^Newest build 1\.3\.0 \(60\) · 2 min ago$/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "New version 1.3.0" }));
    expect((screen.getByLabelText("Version") as HTMLInputElement).value).toBe("1.3.0");
  });

  it("shows a failed load with Try again and keeps the status below it", async () => {
    const load = stubNative(status({ current: draft(), builds: [build("52")] }));
    await show();
    load.mockRejectedValueOnce("App Store Connect 503: busy");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Refresh/ })));
    expect(screen.getByRole("alert").textContent).toContain("App Store Connect 503: busy");
    expect(screen.getByText("1.3.0 (52)")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("AppleReleasePanel actions", () => {
  it("sends the selected build with the encryption answer only for a build without one, and records the run", async () => {
    stubNative(status({ current: draft({ releaseType: "AFTER_APPROVAL" }), builds: [build("52"), build("50", { usesNonExemptEncryption: false })] }));
    const submit = vi.spyOn(client, "submitAppleReview").mockResolvedValue({ submitted: true, issues: [], status: status({ current: draft({ phase: "waiting" }), builds: [build("52")] }) });
    const { backend } = await show();

    fireEvent.click(screen.getByRole("button", { name: "Send to review" }));
    const dialog = screen.getByRole("dialog", { name: "Send to review" });
    fireEvent.click(within(dialog).getByRole("switch", { name: "Uses encryption beyond HTTPS" }));
    expect(within(dialog).queryByRole("button", { name: "Send" })).toBeNull();
    expect(within(dialog).getByRole("button", { name: "Open App Store Connect" })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("switch", { name: "Uses encryption beyond HTTPS" }));
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Send" })));

    expect(submit).toHaveBeenCalledWith({ credentialId: "asc:k", appId: "123", versionId: "v13", buildId: "b52", releaseType: "AFTER_APPROVAL", usesNonExemptEncryption: false });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("1.3.0 is waiting for App Review.")).toBeTruthy();
    expect(screen.getByText("Sent for review")).toBeTruthy();
    expect(runWrites(backend)).toEqual([
      ["syncRuns:create", { projectId: "p1", kind: "submit_review", provider: "apple" }],
      ["syncRuns:update", { syncRunId: "run-1", status: "completed", summary: "1.3.0 (52) sent for review" }],
    ]);
  });

  it("leaves out the encryption key for a build that has an answer, and lists refused issues", async () => {
    stubNative(status({ current: draft(), builds: [build("50", { usesNonExemptEncryption: true })] }));
    const submit = vi.spyOn(client, "submitAppleReview").mockResolvedValue({
      submitted: false,
      issues: [
        { kind: "permission", detail: "Forbidden" },
        { kind: "screenshots", detail: "" },
      ],
    });
    const { backend } = await show();
    fireEvent.click(screen.getByRole("button", { name: "Send to review" }));
    expect(screen.queryByRole("switch")).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Send" })));

    expect(submit.mock.calls[0]![0]).not.toHaveProperty("usesNonExemptEncryption");
    expect(screen.queryByRole("dialog")).toBeNull();
    const issues = screen.getByRole("list", { name: "Issues" });
    expect(within(issues).getByText("This key can't send for review")).toBeTruthy();
    expect(within(issues).getByRole("button", { name: "Settings" })).toBeTruthy();
    expect(within(issues).getByRole("button", { name: "Stores" })).toBeTruthy();
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "failed", error: "Forbidden\nscreenshots" }]);
  });

  it("asks before cancelling a review and sends nothing on no", async () => {
    const waiting = status({ current: draft({ phase: "waiting", build: build("52") }), submission: { id: "sub-1", state: "WAITING_FOR_REVIEW" }, builds: [build("52")] });
    stubNative(waiting);
    const cancel = vi.spyOn(client, "cancelAppleReview").mockResolvedValue(status({ current: draft(), builds: [build("52")] }));
    const { backend } = await show();
    expect(screen.getByText("Build 52 · Sent for review")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Cancel review" }));
    await answerConfirm("Cancel the review?", "Cancel");
    expect(cancel).not.toHaveBeenCalled();
    expect(runWrites(backend)).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "Cancel review" }));
    await answerConfirm("Cancel the review?", "Cancel review");
    expect(cancel).toHaveBeenCalledWith({ credentialId: "asc:k", appId: "123", submissionId: "sub-1" });
    expect(screen.getByText("Review cancelled.")).toBeTruthy();
    expect(runWrites(backend)).toEqual([
      ["syncRuns:create", { projectId: "p1", kind: "cancel_review", provider: "apple" }],
      ["syncRuns:update", { syncRunId: "run-1", status: "completed", summary: "1.3.0 review cancelled" }],
    ]);
  });

  it("sends no release when the sync run cannot be created, and marks a failed release", async () => {
    stubNative(status({ current: draft({ phase: "pending_release" }), builds: [build("52")] }));
    const releaseCall = vi.spyOn(client, "releaseAppleVersion").mockRejectedValue("App Store Connect 409: The version is not approved");
    await show({ failCreate: true });
    fireEvent.click(screen.getByRole("button", { name: "Release now" }));
    await answerConfirm("Release 1.3.0 now?", "Release");
    expect(releaseCall).not.toHaveBeenCalled();
    expect(screen.getByRole("alert").textContent).toContain("Sync history is unavailable");
  });

  it("marks the run failed with the message when the release command fails", async () => {
    stubNative(status({ current: draft({ phase: "pending_release" }), builds: [build("52")] }));
    vi.spyOn(client, "releaseAppleVersion").mockRejectedValue("App Store Connect 409: The version is not approved");
    const { backend } = await show();
    fireEvent.click(screen.getByRole("button", { name: "Release now" }));
    await answerConfirm("Release 1.3.0 now?", "Release");
    expect(screen.getByRole("alert").textContent).toContain("The version is not approved");
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "failed", error: "App Store Connect 409: The version is not approved" }]);
  });
});
