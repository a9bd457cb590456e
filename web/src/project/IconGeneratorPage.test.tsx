import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore } from "../store/uiStore";
import { installFakeBridge } from "../testing/fakeBridge";
import { IconGeneratorPage } from "./IconGeneratorPage";

let backend: FakeBackend;
let jobs: unknown[];
let created = 0;

beforeEach(() => {
  jobs = [];
  created = 0;
  installFakeBridge();
  vi.stubGlobal("fetch", vi.fn(async () => new Response("png", { headers: { "content-type": "image/png" } })));
  URL.createObjectURL = vi.fn(() => `blob:${++created}`);
  URL.revokeObjectURL = vi.fn();
  localStorage.clear();
  uiStore.setState({
    ...initialUiState(),
    user: { id: "u" },
    view: "project",
    activeProjectId: "p1",
    projects: [{ id: "p1", name: "Garden", updatedAt: 1, document: null, documentHydrated: false }],
  });
  backend = createFakeBackend({
    queries: {
      "assets:listIcons": () => [],
      "assets:listLogoMarks": () => [],
      "ai/generations:logoHistory": () => [],
      "ai/imageJobs:forProject": () => jobs,
    },
    actions: { "ai/imageJobs:startLogoConcepts": () => "job-1" },
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TALVOY_BRIDGE__;
});

const mount = () =>
  render(
    <BackendContext.Provider value={backend}>
      <IconGeneratorPage />
    </BackendContext.Provider>,
  );

const outputs = (n: number) => Array.from({ length: n }, (_, i) => ({ storageId: `s${i}`, url: `https://cdn.example/${i}.png` }));

describe("Logo section", () => {
  it("loads a round once its job, seen running, completes in the current mode; other modes' jobs are left alone", async () => {
    jobs = [
      { id: "j1", kind: "logo_concepts", status: "running", transparent: false, count: 2 },
      { id: "j2", kind: "logo_concepts", status: "running", transparent: true, count: 4 },
    ];
    mount();
    expect(await screen.findByText("Generating ideas…")).toBeTruthy();
    jobs = [
      { id: "j1", kind: "logo_concepts", status: "complete", transparent: false, outputs: outputs(2) },
      { id: "j2", kind: "logo_concepts", status: "complete", transparent: true, outputs: outputs(4) },
    ];
    act(() => backend.refresh());
    await waitFor(() => expect(screen.getAllByAltText(/^Idea \d$/).map((img) => img.getAttribute("alt"))).toEqual(["Idea 1", "Idea 2"]));
    expect(screen.getByRole("button", { name: "Use as app icon" })).toBeTruthy();
  });

  it("offers a card's More only when its menu has actions", async () => {
    const { unmount } = mount();
    const card = async (name: string) => within(await screen.findByRole("region", { name }));
    expect((await card("App icon")).queryByRole("button", { name: "More" })).toBeNull();
    unmount();
    act(() => uiStore.getState().updateProject("p1", { logoUrl: "https://cdn.example/icon.png" }));
    mount();
    fireEvent.click((await card("App icon")).getByRole("button", { name: "More" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toContain("Remove app icon");
  });

  it("generates with the composed prompt, the chosen quality and count, transparent in logo mode", async () => {
    localStorage.setItem("talvoy:logo-mode:p1", "logo");
    localStorage.setItem("talvoy:logo-choice:p1", JSON.stringify({ quality: "low", count: 2 }));
    mount();
    fireEvent.change(screen.getByLabelText("Prompt"), { target: { value: "a leaf" } });
    fireEvent.click(screen.getByRole("button", { name: "Generate" }));
    await waitFor(() => expect(backend.calls.some((c) => c.name === "ai/imageJobs:startLogoConcepts")).toBe(true));
    expect(backend.calls.find((c) => c.name === "ai/imageJobs:startLogoConcepts")!.args).toEqual({
      projectId: "p1",
      prompt: "App name: Garden. The user asks for: a leaf",
      referenceIds: [],
      quality: "low",
      count: 2,
      transparent: true,
    });
  });
});
