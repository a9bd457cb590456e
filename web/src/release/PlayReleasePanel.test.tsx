import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { client } from "../native/client";
import type { PlayRelease, PlayReleaseOutcome, PlayReleaseStatus } from "../native/types";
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

async function show() {
  let n = 0;
  const backend = createFakeBackend({
    queries: {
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
