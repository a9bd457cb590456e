import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { client } from "../native/client";
import type { NativeJob, PlayRelease, PlayReleaseOutcome, PlayReleaseStatus } from "../native/types";
import { PROJECT_JOBS_POLL_MS } from "../shared/jobs/useProjectJobs";
import { PlayReleasePanel } from "./PlayReleasePanel";
import { renderWithBackend, runWrites, testProject } from "./testSupport";
import { clearReleaseStatusCache } from "./useReleaseStatus";

const release = (status: string, versionCodes: number[], extra: Partial<PlayRelease> = {}): PlayRelease => ({ status, versionCodes, notesLocales: [], ...extra });
const STATUS: PlayReleaseStatus = {
  fetchedAt: Date.now(),
  tracks: [
    { track: "production", releases: [release("completed", [10]), release("inProgress", [11], { userFraction: 0.2 })] },
    { track: "qa", releases: [] },
  ],
  bundles: [{ versionCode: 57, name: "1.4.0", tracks: [] }, { versionCode: 11, tracks: ["production"] }],
};

function stubNative(answer: PlayReleaseStatus = STATUS) {
  vi.spyOn(client, "listCredentials").mockResolvedValue([{ id: "play:k", kind: "google_play", label: "Play", configured: true }]);
  vi.spyOn(client, "getPlayProjectCredential").mockResolvedValue("play:k");
  vi.spyOn(client, "findLocalBuilds").mockResolvedValue([]);
  return vi.spyOn(client, "getPlayReleaseStatus").mockResolvedValue(answer);
}

async function show(runs: unknown[] = []) {
  let n = 0;
  const backend = createFakeBackend({
    queries: {
      "syncRuns:history": () => runs,
      "playListings:byProject": () => [
        { locale: "en-US", draft: { locale: "en-US", releaseNotes: "Faster maps" } },
        { locale: "de-DE", draft: { locale: "de-DE", releaseNotes: "Schneller" } },
        { locale: "fr-FR", draft: { locale: "fr-FR", releaseNotes: "  " } },
      ],
    },
    mutations: { "syncRuns:create": () => `run-${++n}`, "syncRuns:update": () => null },
  });
  const project = testProject({ playPackageName: "com.example.orbit" });
  renderWithBackend(<PlayReleasePanel project={project} active storeSwitcher={<span>switch</span>} onSummary={vi.fn()} />, backend, project);
  await act(async () => {});
  return { backend };
}

async function answerConfirm(title: string, button: string) {
  const dialog = await screen.findByRole("dialog", { name: title });
  await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: button })));
  await act(async () => {});
}

beforeEach(() => clearReleaseStatusCache());
afterEach(() => vi.restoreAllMocks());

describe("PlayReleasePanel", () => {
  it("shows the staged production release and the standard tracks, and sends the default bundle with the notes", async () => {
    stubNative();
    const { backend } = await show();
    const production = screen.getByRole("listitem", { name: "Production" });
    expect(within(production).getByText("Version code 11")).toBeTruthy();
    expect(within(production).getByText("20%")).toBeTruthy();
    expect(within(screen.getByRole("listitem", { name: "Internal testing" })).getByText("Not used")).toBeTruthy();
    expect(screen.queryByRole("listitem", { name: "qa" })).toBeNull();
    expect(screen.getByText(/What's new: 2 languages/)).toBeTruthy();

    const send = vi.spyOn(client, "releasePlayBundle").mockResolvedValue({ released: true });
    fireEvent.click(screen.getByRole("button", { name: "Send to Internal" }));
    await answerConfirm("Send 1.4.0 (57) to Internal testing?", "Send");
    expect(send).toHaveBeenCalledWith({
      credentialId: "play:k",
      packageName: "com.example.orbit",
      track: "internal",
      versionCode: 57,
      asDraft: false,
      saveWithoutReview: false,
      releaseNotes: [
        { locale: "en-US", text: "Faster maps" },
        { locale: "de-DE", text: "Schneller" },
      ],
    });
    expect(screen.getByText("1.4.0 (57) sent to Internal testing.")).toBeTruthy();
    expect(runWrites(backend).map(([name]) => name)).toEqual(["syncRuns:create", "syncRuns:update"]);
  });

  it("has nothing to send to Production when it already has the newest bundle", async () => {
    stubNative({ ...STATUS, bundles: [{ versionCode: 11, tracks: ["production"] }] });
    await show();
    expect(screen.getByText(/Production already has the newest bundle/)).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: /11/ }));
    fireEvent.click(screen.getByRole("radio", { name: "Production" }));
    expect(screen.getByRole("button", { name: "Send to Production" }).hasAttribute("disabled")).toBe(true);
  });

  it("offers the rollout actions of a staged release and records a refusal as a failed run", async () => {
    stubNative();
    const { backend } = await show();
    fireEvent.click(screen.getByRole("button", { name: "Rollout" }));
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual(["Raise to 50%", "Release to everyone", "Halt"]);
    const update = vi.spyOn(client, "updatePlayRollout").mockResolvedValue({ released: false, issue: { kind: "managed_publishing", detail: "Managed publishing" } } satisfies PlayReleaseOutcome);
    fireEvent.click(screen.getByRole("menuitem", { name: "Raise to 50%" }));
    await answerConfirm("Raise to 50%?", "Confirm");
    expect(update).toHaveBeenLastCalledWith({ credentialId: "play:k", packageName: "com.example.orbit", action: "percent", percent: 50, saveWithoutReview: false });
    expect(runWrites(backend).at(-1)).toEqual(["syncRuns:update", { syncRunId: "run-1", status: "failed", error: "Managed publishing" }]);

    // The remedy sends that rollout change again without review; no new release goes out.
    const send = vi.spyOn(client, "releasePlayBundle");
    update.mockResolvedValue({ released: true });
    fireEvent.click(screen.getByRole("button", { name: "Save without sending" }));
    await act(async () => {});
    expect(update).toHaveBeenLastCalledWith({ credentialId: "play:k", packageName: "com.example.orbit", action: "percent", percent: 50, saveWithoutReview: true });
    expect(send).not.toHaveBeenCalled();
    expect(screen.getByText("Version code 11: raise to 50%.")).toBeTruthy();
  });

  it("reads the status again once a retried upload finished: chooses the new bundle, shows its draft on its track and confirms it", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    try {
      const before: PlayReleaseStatus = { fetchedAt: Date.now(), tracks: [{ track: "internal", releases: [release("completed", [1])] }], bundles: [{ versionCode: 1, tracks: ["internal"] }] };
      const after: PlayReleaseStatus = {
        fetchedAt: Date.now(),
        tracks: [{ track: "internal", releases: [release("completed", [1]), release("draft", [2])] }],
        bundles: [{ versionCode: 2, tracks: ["internal"] }, { versionCode: 1, tracks: ["internal"] }],
      };
      const status = stubNative(before);
      const job = (fields: Partial<NativeJob>): NativeJob => ({ id: "up-1", type: "play_bundle_upload", status: "failed", phase: "uploading_build", progress: 0.3, retryCount: 0, cancellable: false, createdAt: 1, updatedAt: 1, recoveryAvailable: false, error: "Google Play 503: The service is currently unavailable.", ...fields });
      let listed = job({});
      vi.spyOn(client, "listJobs").mockImplementation(async () => [listed]);
      vi.spyOn(client, "retryJob").mockImplementation(async () => (listed = job({ status: "running", retryCount: 1, updatedAt: 2 })));
      await show([{ _id: "run-up", projectId: "p1", kind: "upload_build", provider: "google_play", status: "failed", summary: "Uploading Tide.aab", nativeJobId: "up-1", createdAt: 1, updatedAt: 1 }]);
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect((screen.getByRole("radio", { name: /Version code 1/ }) as HTMLInputElement).checked).toBe(true);

      await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Retry / })));
      listed = job({ status: "completed", progress: 1, retryCount: 1, updatedAt: 3 });
      status.mockResolvedValue(after);
      await act(() => vi.advanceTimersByTimeAsync(PROJECT_JOBS_POLL_MS));
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect((screen.getByRole("radio", { name: /Version code 2/ }) as HTMLInputElement).checked).toBe(true);
      expect(within(screen.getByRole("listitem", { name: "Internal testing" })).getByText("Version code 1 · Draft: Version code 2")).toBeTruthy();
      const done = within(screen.getByRole("region", { name: "Jobs" })).getByRole("status");
      expect(done.textContent).toContain("Tide.aab");
      expect(done.textContent).toContain("Uploaded");
      expect(done.textContent).toContain("Version code 2 is saved as a draft on Internal testing. Send it when you are ready.");
    } finally {
      vi.useRealTimers();
    }
  });

  it("retries a release refused for a draft app as a draft, without asking again", async () => {
    stubNative();
    await show();
    const send = vi.spyOn(client, "releasePlayBundle").mockResolvedValueOnce({ released: false, issue: { kind: "draft_app", detail: "Only drafts" } });
    fireEvent.click(screen.getByRole("button", { name: "Send to Internal" }));
    await answerConfirm("Send 1.4.0 (57) to Internal testing?", "Send");
    send.mockResolvedValueOnce({ released: true });
    fireEvent.click(screen.getByRole("button", { name: "Save as draft" }));
    await act(async () => {});
    expect(send).toHaveBeenLastCalledWith(expect.objectContaining({ asDraft: true, versionCode: 57 }));
    expect(screen.getByText("1.4.0 (57) saved as a draft on Internal testing.")).toBeTruthy();
  });
});
