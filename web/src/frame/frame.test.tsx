import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore, type UiProject } from "../store/uiStore";
import { AppLayout } from "./AppLayout";
import { ProjectView } from "./ProjectView";
import { SectionErrorBoundary, isModuleLoadFailure } from "./SectionErrorBoundary";
import { COLLAPSED_KEY, LEGACY_HIDDEN_KEY, isCollapsed, readPersistedCollapsed, toggleSidebar, writePersistedCollapsed } from "./sidebarState";

const releaseMemory = vi.hoisted(() => vi.fn());
vi.mock("../native/pageMemory", () => ({ releaseMemoryWhenRested: releaseMemory }));

const project = (id: string, name: string, extra: Partial<UiProject> = {}): UiProject => ({
  id,
  name,
  updatedAt: 0,
  document: null,
  documentHydrated: false,
  ...extra,
});

function withBackend(ui: React.ReactNode, backend: FakeBackend = createFakeBackend()) {
  return render(<BackendContext.Provider value={backend}>{ui}</BackendContext.Provider>);
}

beforeEach(() => {
  localStorage.clear();
  uiStore.setState({ ...initialUiState(), user: { id: "u", email: "ana@example.com" }, view: "projects" });
});

describe("sidebar collapse rules", () => {
  const base = { persisted: false, editorSection: false, narrow: false, override: false };

  it("collapses by itself in an editor section on a narrow window only", () => {
    expect(isCollapsed({ ...base, editorSection: true, narrow: true })).toBe(true);
    expect(isCollapsed({ ...base, editorSection: true, narrow: false })).toBe(false);
    expect(isCollapsed({ ...base, editorSection: false, narrow: true })).toBe(false);
    expect(isCollapsed({ ...base, editorSection: true, narrow: true, override: true })).toBe(false);
  });

  it("collapses by itself anywhere below 1100 CSS px, and the toggle expands it without writing", () => {
    expect(isCollapsed({ ...base, cramped: true })).toBe(true);
    expect(toggleSidebar({ ...base, cramped: true })).toEqual({ persisted: false, override: true, write: false });
  });

  it.each([
    ["auto-collapsed editor: the override expands it, nothing written", { ...base, editorSection: true, narrow: true }, { persisted: false, override: true, write: false }],
    ["expanded by the override: collapses again", { ...base, editorSection: true, narrow: true, override: true }, { persisted: false, override: false, write: false }],
    ["persisted collapsed in an editor on a narrow window: expands and writes", { ...base, persisted: true, editorSection: true, narrow: true }, { persisted: false, override: false, write: true }],
    ["elsewhere: flips the persisted flag", base, { persisted: true, override: false, write: true }],
  ])("%s", (_name, inputs, result) => expect(toggleSidebar(inputs)).toEqual(result));

  it("starts collapsed from the older key and drops it at the first toggle", () => {
    localStorage.setItem(LEGACY_HIDDEN_KEY, "true");
    expect(readPersistedCollapsed()).toBe(true);
    writePersistedCollapsed(false);
    expect(localStorage.getItem(COLLAPSED_KEY)).toBe("false");
    expect(localStorage.getItem(LEGACY_HIDDEN_KEY)).toBeNull();
    expect(readPersistedCollapsed()).toBe(false);
  });
});

describe("AppLayout", () => {
  it("lists projects by name ignoring case and accents, and shows a nameless user as U / User", () => {
    uiStore.setState({ projects: [project("1", "Zoe"), project("2", "émile"), project("3", "adam")] });
    withBackend(<AppLayout view="projects">content</AppLayout>);
    const list = screen.getByRole("navigation", { name: "Projects" });
    expect(within(list).getAllByRole("button").map((b) => b.textContent)).toEqual(["Aadam", "Éémile", "ZZoe"]);
    const account = screen.getByRole("button", { name: /^User/ });
    expect(account.textContent).toContain("U");
    expect(account.textContent).toContain("User");
    expect(screen.getByRole("status").textContent).toBe("Local preview");
  });

  it("persists a manual toggle", () => {
    withBackend(<AppLayout view="projects">content</AppLayout>);
    fireEvent.click(screen.getByRole("button", { name: "Collapse sidebar" }));
    expect(localStorage.getItem(COLLAPSED_KEY)).toBe("true");
    expect(screen.getByRole("button", { name: "Expand sidebar" })).toBeTruthy();
  });

  it.each([
    // Named by the words it shows (the initial is decoration), so a spoken name matches the screen.
    ["a display name", { id: "u", email: "ana@example.com", displayName: "ana Lima" }, "ana Lima ana@example.com", "A", "ana Lima"],
    ["an empty display name", { id: "u", email: "ana@example.com", displayName: "" }, "User ana@example.com", "U", "User"],
    ["no display name", { id: "u", email: "" }, "User", "U", "User"],
  ])("shows the account button for a user with %s", (_case, user, label, avatar, name) => {
    uiStore.setState({ user });
    withBackend(<AppLayout view="projects">content</AppLayout>);
    const button = screen.getByRole("button", { name: label });
    expect(button.querySelector(".fr-avatar")?.getAttribute("aria-hidden")).toBe("true");
    expect(button.querySelector(".fr-avatar")?.textContent).toBe(avatar);
    expect(button.querySelector(".fr-account-name")?.textContent).toBe(name);
    expect(button.querySelector(".fr-account-email")?.textContent).toBe(user.email);
  });

  it("moves through the account menu with the arrow keys and closes it with Escape", () => {
    uiStore.setState({ user: { id: "u", displayName: "Ana", email: "ana@example.com" } });
    withBackend(<AppLayout view="projects">content</AppLayout>);
    const button = screen.getByRole("button", { name: "Ana ana@example.com" });
    fireEvent.click(button);
    const menu = screen.getByRole("menu");
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(["Account", "Privacy", "Send feedback", "Sign out"]);
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(menu, { key: "ArrowUp" });
    expect(document.activeElement).toBe(items[3]);
    fireEvent.keyDown(menu, { key: "ArrowDown" });
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(menu, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(button);
  });
});

describe("section failures", () => {
  it.each([
    ["Failed to fetch dynamically imported module: /assets/x.js", true],
    ["Importing a module script failed.", true],
    ["failed to FETCH", true],
    ["Loading chunk 7 failed", true],
    ["Cannot read properties of undefined", false],
  ])("%s is a module-load failure: %s", (message, expected) => expect(isModuleLoadFailure(new Error(message))).toBe(expected));

  it("contains a failure, renders afresh under a new key, and retries a rendering failure in place", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    function Section() {
      if (broken) throw new Error("boom");
      return <p>section</p>;
    }
    const view = render(<SectionErrorBoundary key="a"><Section /></SectionErrorBoundary>);
    expect(screen.getByText("This section could not load")).toBeTruthy();
    expect(screen.getByText("Your work is saved.")).toBeTruthy();
    broken = false;
    view.rerender(<SectionErrorBoundary key="b"><Section /></SectionErrorBoundary>);
    expect(screen.getByText("section")).toBeTruthy();
    broken = true;
    view.rerender(<SectionErrorBoundary key="c"><Section /></SectionErrorBoundary>);
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("section")).toBeTruthy();
  });
});

describe("ProjectView", () => {
  afterEach(() => vi.useRealTimers());

  it("opens a desktop-only project on Store Media and leaves out the store tabs", () => {
    uiStore.setState({
      view: "project",
      projects: [project("d", "Desk", { targets: ["mac", "windows"] })],
      activeProjectId: "d",
      projectTabs: { d: "stores" },
    });
    withBackend(<ProjectView />);
    const bar = screen.getByRole("navigation", { name: "Project sections" });
    expect(within(bar).getAllByRole("button").map((b) => b.textContent)).toEqual(["General", "Store Media", "3D Studio", "Logo", "Marketing", "Pages"]);
    expect(within(bar).getByRole("button", { current: "page" }).textContent).toBe("Store Media");
    expect(uiStore.getState().projectTabs.d).toBe("stores");
    fireEvent.click(within(bar).getByRole("button", { name: "Pages" }));
    expect(uiStore.getState().projectTabs.d).toBe("pages");
  });

  it("asks for the page's memory back each time a section is left, not for the first one shown", () => {
    releaseMemory.mockClear();
    uiStore.setState({ view: "project", projects: [project("a", "Orbit")], activeProjectId: "a", projectTabs: { a: "general" } });
    withBackend(<ProjectView />);
    expect(releaseMemory).not.toHaveBeenCalled();
    const bar = screen.getByRole("navigation", { name: "Project sections" });
    fireEvent.click(within(bar).getByRole("button", { name: "Logo" }));
    fireEvent.click(within(bar).getByRole("button", { name: "Logo" }));
    fireEvent.click(within(bar).getByRole("button", { name: "General" }));
    expect(releaseMemory).toHaveBeenCalledTimes(2);
  });

  it("returns to the projects list once syncing is ready without the active project", () => {
    uiStore.setState({ view: "project", activeProjectId: "gone", cloudSyncState: "loading" });
    withBackend(<ProjectView />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    act(() => uiStore.setState({ cloudSyncState: "ready" }));
    expect(uiStore.getState().view).toBe("projects");
  });
});
