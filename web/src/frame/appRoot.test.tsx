import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { installFakeBridge } from "../testing/fakeBridge";
import { initialUiState, uiStore } from "../store/uiStore";
import { AppRoot, AUTOMATION_USER, AUTOMATION_USER_KEY, startAutomationUser } from "./AppRoot";
import { HeardFromPrompt } from "./projects/HeardFromPrompt";
import { QuietBoundary } from "./QuietBoundary";

const mount = (ui: React.ReactNode, backend: FakeBackend = createFakeBackend()) =>
  render(<BackendContext.Provider value={backend}>{ui}</BackendContext.Provider>);

beforeEach(() => {
  localStorage.clear();
  uiStore.setState(initialUiState());
});
afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
});

describe("AppRoot in a plain browser", () => {
  it("shows the sample projects with the layout and mounts nothing that needs the native side", async () => {
    uiStore.setState({ user: { id: "u" }, view: "projects" });
    mount(<AppRoot />, createFakeBackend({ queries: { "appVersion:minimumDesktopVersion": () => null } }));
    expect(await screen.findByText("Habit Garden", { selector: ".fr-card-name" })).toBeTruthy();
    expect(screen.getByRole("navigation", { name: "Projects" })).toBeTruthy();
    expect(screen.getByText("Local preview")).toBeTruthy();
  });

  it("shows the blocking dialog when the build is below the backend's minimum", async () => {
    uiStore.setState({ user: { id: "u" }, view: "projects" });
    mount(<AppRoot />, createFakeBackend({ queries: { "appVersion:minimumDesktopVersion": () => "9.0.0" } }));
    expect(await screen.findByRole("dialog", { name: "Update Talvoy" })).toBeTruthy();
  });

  it("keeps the window when the minimum-version check fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    uiStore.setState({ user: { id: "u" }, view: "projects" });
    mount(<AppRoot />, createFakeBackend());
    expect(await screen.findByText("Habit Garden", { selector: ".fr-card-name" })).toBeTruthy();
    // The failure is reported when the check settles, which may come after the projects show.
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Minimum version check failed", expect.any(Error)));
  });
});

describe("the automation user", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    ["inside the application under WebDriver with the setting on", true, true, "true", true],
    ["outside the application", false, true, "true", false],
    ["in a window no WebDriver drives", true, false, "true", false],
    ["with the setting at another value", true, true, "1", false],
    ["without the setting", true, true, null, false],
  ])("is signed in only %s", (_case, bridge, driven, setting, signedIn) => {
    if (bridge) installFakeBridge();
    vi.stubGlobal("navigator", { ...navigator, webdriver: driven });
    if (setting !== null) localStorage.setItem(AUTOMATION_USER_KEY, setting);
    expect(startAutomationUser()).toBe(signedIn);
    expect(uiStore.getState().user).toEqual(signedIn ? AUTOMATION_USER : null);
    expect(uiStore.getState().view).toBe(signedIn ? "projects" : "auth");
  });
});

describe("HeardFromPrompt", () => {
  it("asks inside the application until answered, and comes back when saving the answer fails", async () => {
    installFakeBridge();
    let fail = true;
    const backend = createFakeBackend({
      queries: { "users:me": () => ({ _id: "u" }) },
      mutations: {
        "users:setHeardFrom": () => {
          if (fail) throw new Error("offline");
          return null;
        },
      },
    });
    mount(<QuietBoundary name="prompt"><HeardFromPrompt /></QuietBoundary>, backend);
    expect(await screen.findByText("How did you find Talvoy?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Reddit" }));
    expect(screen.queryByText("How did you find Talvoy?")).toBeNull();
    expect(await screen.findByText("How did you find Talvoy?")).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await act(async () => {});
    expect(backend.calls.filter((c) => c.name === "users:setHeardFrom").map((c) => c.args)).toEqual([{ heardFrom: "reddit" }, { heardFrom: "skip" }]);
    expect(screen.queryByText("How did you find Talvoy?")).toBeNull();
  });
});
