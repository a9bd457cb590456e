import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { clearFolderIcons } from "../shared/ui/ProjectIcon";
import { initialUiState, uiStore } from "../store/uiStore";
import { installFakeBridge } from "../testing/fakeBridge";
import { GeneralSection } from "./GeneralSection";

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

let backend: FakeBackend;
const project = () => uiStore.getState().projects[0]!;
const calls = (name: string) => backend.calls.filter((c) => c.name === name).map((c) => c.args);

function mount() {
  return render(
    <BackendContext.Provider value={backend}>
      <GeneralSection />
    </BackendContext.Provider>,
  );
}

beforeEach(() => {
  clearFolderIcons();
  installFakeBridge();
  backend = createFakeBackend({
    queries: { "designs:listTargets": () => [], "users:myWorkspace": () => ({ _id: "w1" }) },
    mutations: { "projects:update": () => null, "projects:updateBrief": () => null },
  });
  uiStore.setState({
    ...initialUiState(),
    user: { id: "u" },
    view: "project",
    activeProjectId: "p1",
    projects: [
      { id: "p1", name: "Habit Garden", updatedAt: 1, document: null, documentHydrated: false, targets: ["iphone-69-portrait"] },
    ],
  });
});
afterEach(() => delete window.__TALVOY_BRIDGE__);

describe("name", () => {
  it("restores the stored name without a call for a 1-character name or Escape; saves on Enter", async () => {
    mount();
    const field = screen.getByLabelText("Name") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "H" } });
    fireEvent.blur(field);
    expect(field.value).toBe("Habit Garden");
    fireEvent.change(field, { target: { value: "Other" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(field.value).toBe("Habit Garden");
    fireEvent.change(field, { target: { value: "  Plant Pal " } });
    fireEvent.blur(field);
    await waitFor(() => expect(project().name).toBe("Plant Pal"));
    expect(calls("projects:update")).toEqual([{ projectId: "p1", name: "Plant Pal" }]);
  });
});

describe("devices", () => {
  it("keeps only the latest list when the first answer arrives last", async () => {
    const answers = [deferred(), deferred()];
    let n = 0;
    backend.handle({ mutations: { "projects:update": () => answers[n++]!.promise } });
    mount();
    fireEvent.click(screen.getByLabelText('iPad 13"'));
    fireEvent.click(screen.getByLabelText("Android phone"));
    await act(async () => answers[1]!.resolve());
    await act(async () => answers[0]!.resolve());
    expect(project().targets).toEqual(["iphone-69-portrait", "ipad-13-portrait", "play-phone"]);
    expect(calls("projects:update").map((a) => a.targets)).toEqual([
      ["iphone-69-portrait", "ipad-13-portrait"],
      ["iphone-69-portrait", "ipad-13-portrait", "play-phone"],
    ]);
  });

  it("does not save an empty list", async () => {
    mount();
    fireEvent.click(screen.getByLabelText("iPhone Dynamic Island (large)"));
    expect(await screen.findByText("Choose at least one device.")).toBeTruthy();
    expect(calls("projects:update")).toEqual([]);
  });

  it("chooses and clears a whole store group", async () => {
    mount();
    const play = screen.getByRole("group", { name: "Google Play" });
    fireEvent.click(play.querySelector("button")!);
    await waitFor(() => expect(project().targets).toContain("play-tv"));
    expect(play.querySelector("button")!.textContent).toBe("Clear");
  });
});

describe("brief", () => {
  it("counts up to 20 characters and saves once at 20", async () => {
    mount();
    const field = screen.getByLabelText("Brief");
    fireEvent.change(field, { target: { value: "x".repeat(19) } });
    expect(screen.getByText("19/20")).toBeTruthy();
    fireEvent.blur(field);
    fireEvent.change(field, { target: { value: "x".repeat(20) } });
    expect(screen.queryByText("20/20")).toBeNull();
    fireEvent.blur(field);
    await waitFor(() => expect(calls("projects:updateBrief")).toHaveLength(1));
    expect(calls("projects:updateBrief")[0]!.brief).toEqual({
      summary: "x".repeat(20),
      audience: [],
      features: [],
      differentiators: [],
      tone: "confident",
      keywords: [],
    });
    await waitFor(() => expect(project().description).toBe("x".repeat(20)));
  });
});
