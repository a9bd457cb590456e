import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore } from "../store/uiStore";
import { AiJobNotices, SEEN_AFTER_MS, jobTitle, type AiImageJob } from "./AiJobNotices";
import * as canvas from "./iconCanvas";

let backend: FakeBackend;
let jobs: AiImageJob[];
const job = (over: Partial<AiImageJob>): AiImageJob => ({ id: "j", projectId: "p1", kind: "logo_concepts", status: "complete", ...over });

beforeEach(() => {
  uiStore.setState({
    ...initialUiState(),
    user: { id: "u" },
    view: "projects",
    projects: [{ id: "p1", name: "Garden", updatedAt: 1, document: null, documentHydrated: false }],
  });
  backend = createFakeBackend({
    queries: { "ai/imageJobs:mine": () => jobs },
    mutations: {
      "ai/imageJobs:markSeen": (args) => {
        jobs = jobs.map((j) => ((args.jobIds as string[]).includes(j.id) ? { ...j, seen: true } : j));
        return null;
      },
      "ai/imageJobs:markApplied": () => null,
    },
  });
});
afterEach(() => vi.useRealTimers());

const mount = () =>
  render(
    <BackendContext.Provider value={backend}>
      <AiJobNotices />
    </BackendContext.Provider>,
  );

describe("AI job notices", () => {
  it.each([
    [job({ status: "running" }), "Generating app icon ideas…"],
    [job({ status: "running", transparent: true }), "Generating logo ideas…"],
    [job({ kind: "logo_final" }), "App icon ready"],
    [job({ kind: "logo_final", transparent: true, status: "failed" }), "Logo failed"],
    [job({ kind: "logo_mark" }), "Logo saved"],
    [job({ kind: "enhance", status: "running" }), "Running AI Enhance…"],
    [job({ kind: "image_edit" }), "Image ready"],
  ])("%# %s", (j, title) => expect(jobTitle(j)).toBe(title));

  it("saves a finished logo mark as the project's logo, then marks it applied", async () => {
    vi.spyOn(canvas, "downscaleImage").mockResolvedValue(new Blob(["png"], { type: "image/png" }));
    jobs = [job({ id: "m1", kind: "logo_mark", outputs: [{ storageId: "s", url: "https://cdn/logo.png" }] })];
    mount();
    await waitFor(() => expect(backend.calls.some((c) => c.name === "ai/imageJobs:markApplied")).toBe(true));
    expect(uiStore.getState().projects[0]!.logoMarkUrl).toBe("https://cdn/logo.png");
    expect(backend.calls.find((c) => c.name === "ai/imageJobs:markApplied")!.args).toEqual({ jobIds: ["m1"] });
  });

  it("shows at most four, marks finished ones seen when opened or after 20 seconds", async () => {
    jobs = ["a", "b", "c", "d", "e"].map((id) => job({ id, kind: "logo_final" }));
    jobs[0] = { ...jobs[0]!, status: "running" };
    vi.useFakeTimers({ shouldAdvanceTime: true });
    mount();
    await screen.findAllByText("App icon ready");
    expect(screen.getAllByRole("status")).toHaveLength(4);
    fireEvent.click(screen.getAllByRole("button", { name: "Open" })[0]!);
    expect(uiStore.getState()).toMatchObject({ view: "project", activeProjectId: "p1" });
    expect(uiStore.getState().projectTabs.p1).toBe("app-icon");
    await act(async () => vi.advanceTimersByTime(SEEN_AFTER_MS));
    const seen = backend.calls.filter((c) => c.name === "ai/imageJobs:markSeen").flatMap((c) => c.args.jobIds as string[]);
    expect(new Set(seen)).toEqual(new Set(["b", "c", "d", "e"]));
  });
});
