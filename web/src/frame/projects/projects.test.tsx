import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, paginate, type FakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import { installFakeBridge } from "../../testing/fakeBridge";
import { initialUiState, uiStore } from "../../store/uiStore";
import { ProjectsPage } from "./ProjectsPage";
import { PAGE_SIZE, ProjectsSync } from "./ProjectsSync";
import { projectFromRecord } from "./projectRecords";

const record = (i: number, extra: Record<string, unknown> = {}) => ({
  _id: `p${i}`,
  name: `Project ${String(i).padStart(2, "0")}`,
  updatedAt: i,
  status: "draft",
  locales: ["en-US"],
  primaryLocale: "en-US",
  ...extra,
});

function backendWith(records: Record<string, unknown>[]) {
  let list = records;
  const backend = createFakeBackend({
    queries: {
      "users:myWorkspace": () => ({ _id: "w1" }),
      "users:me": () => ({ heardFrom: "google" }),
      "projects:list": (args) => paginate(list, args),
    },
    mutations: {
      "projects:setLocalFolder": () => null,
      "projects:update": (args) => {
        list = list.map((r) => (r._id === args.projectId ? { ...r, name: args.name } : r));
        return null;
      },
      "projects:remove": (args) => {
        list = list.filter((r) => r._id !== args.projectId);
        return null;
      },
    },
  });
  return backend;
}

function mount(backend: FakeBackend, withPage = true) {
  return render(
    <BackendContext.Provider value={backend}>
      <ProjectsSync />
      {withPage && <ProjectsPage />}
    </BackendContext.Provider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  uiStore.setState({ ...initialUiState(), user: { id: "u" }, view: "projects", cloudSyncState: "loading" });
  installFakeBridge();
});
afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
});

describe("project records", () => {
  it("normalises locales, drops nulls and copies only what is present", () => {
    const p = projectFromRecord({ ...record(1), locales: ["en_us", "en-US", "de"], primaryLocale: "en_us", logoUrl: null, targets: ["mac"] });
    expect(p.locales).toEqual(["en-US", "de"]);
    expect(p.primaryLocale).toBe("en-US");
    expect("logoUrl" in p).toBe(false);
    expect(p.targets).toEqual(["mac"]);
    expect("ascAppId" in p).toBe(false);
  });
});

describe("ProjectsSync and the projects page", () => {
  it("shows the first 24 of 30 with Load more, then all 30 and no button", async () => {
    const backend = backendWith(Array.from({ length: 30 }, (_, i) => record(i)));
    mount(backend);
    await vi.waitFor(() => expect(uiStore.getState().projects).toHaveLength(PAGE_SIZE));
    expect(uiStore.getState().cloudSyncState).toBe("ready");
    expect(backend.calls.find((c) => c.name === "projects:list")?.args).toEqual({ workspaceId: "w1", paginationOpts: { numItems: 24, cursor: null } });
    fireEvent.click(await screen.findByRole("button", { name: "Load more" }));
    await vi.waitFor(() => expect(uiStore.getState().projects).toHaveLength(30));
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "Load more" })).toBeNull());
    expect(screen.getByText("Project 29")).toBeTruthy();
  });

  it("moves a folder known only to local storage into the backend and then forgets the key", async () => {
    localStorage.setItem("talvoy:folder:p1", "/home/ana/app");
    localStorage.setItem("talvoy:folder:p2", "/home/ana/old");
    const backend = backendWith([record(1), record(2, { localFolderPath: "/home/ana/new" })]);
    mount(backend, false);
    await vi.waitFor(() => expect(localStorage.getItem("talvoy:folder:p1")).toBeNull());
    expect(backend.calls.filter((c) => c.name === "projects:setLocalFolder").map((c) => c.args)).toEqual([{ projectId: "p1", folderPath: "/home/ana/app" }]);
    expect(localStorage.getItem("talvoy:folder:p2")).toBe("/home/ana/old");
  });

  it("renames with a trimmed name, refuses 1 or 121 characters, and leaves an unchanged name alone", async () => {
    const backend = backendWith([record(1)]);
    mount(backend);
    const openRename = async () => {
      fireEvent.click(await screen.findByRole("button", { name: /^More for / }));
      fireEvent.click(screen.getByRole("menuitem", { name: "Rename…" }));
      return screen.getByRole("textbox", { name: "Name" });
    };
    let field = await openRename();
    for (const bad of ["x", "y".repeat(121)]) {
      fireEvent.change(field, { target: { value: bad } });
      expect(screen.getByText("Use 2 to 120 characters.")).toBeTruthy();
      expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    }
    fireEvent.change(field, { target: { value: "Project 01" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(backend.calls.filter((c) => c.name === "projects:update")).toEqual([]);

    field = await openRename();
    fireEvent.change(field, { target: { value: "  Renamed  " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await vi.waitFor(() => expect(uiStore.getState().projects[0]?.name).toBe("Renamed"));
    expect(backend.calls.filter((c) => c.name === "projects:update").map((c) => c.args)).toEqual([{ projectId: "p1", name: "Renamed" }]);
  });

  it("deletes only after the exact name, unbinding Google Ads first, and stays on the list", async () => {
    const bridge = installFakeBridge();
    const backend = backendWith([record(1), record(2)]);
    uiStore.setState({ activeProjectId: "p1" });
    mount(backend);
    fireEvent.click((await screen.findAllByRole("button", { name: /^More for / }))[0]!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete project…" }));
    const field = screen.getByPlaceholderText("Project 01");
    const del = screen.getByRole("button", { name: "Delete" }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: "project 01" } });
    expect(del.disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  Project 01 " } });
    expect(del.disabled).toBe(false);
    fireEvent.click(del);
    await vi.waitFor(() => expect(uiStore.getState().projects.map((p) => p.id)).toEqual(["p2"]));
    expect(bridge.calls("unbind_google_ads_project")).toEqual([{ input: { projectId: "p1" } }]);
    expect(backend.calls.filter((c) => c.name === "projects:remove").map((c) => c.args)).toEqual([{ projectId: "p1" }]);
    expect(uiStore.getState().activeProjectId).toBeNull();
    expect(uiStore.getState().view).toBe("projects");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps the delete dialog open with the message when unbinding fails", async () => {
    installFakeBridge({ unbind_google_ads_project: () => Promise.reject("Google Ads is not reachable") });
    const backend = backendWith([record(1)]);
    mount(backend);
    fireEvent.click(await screen.findByRole("button", { name: /^More for / }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete project…" }));
    fireEvent.change(screen.getByPlaceholderText("Project 01"), { target: { value: "Project 01" } });
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(await screen.findByRole("alert")).toBeTruthy();
    expect(backend.calls.filter((c) => c.name === "projects:remove")).toEqual([]);
    expect(uiStore.getState().projects).toHaveLength(1);
  });

  it("shows No matches for a search without hits, and Clear search restores the grid", async () => {
    mount(backendWith([record(1), record(2)]));
    await screen.findByText("Project 02");
    fireEvent.change(screen.getByRole("textbox", { name: "Search" }), { target: { value: "zzz" } });
    expect(screen.getByText("No matches")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(screen.getByText("Project 02")).toBeTruthy();
  });

  it("replaces the placeholder grid with the connection notice after 15 s of syncing", async () => {
    vi.useFakeTimers();
    try {
      const backend = createFakeBackend({ queries: { "users:myWorkspace": () => new Promise(() => {}), "users:me": () => ({}) } });
      mount(backend);
      expect(document.querySelectorAll(".fr-card-placeholder")).toHaveLength(3);
      await act(async () => void (await vi.advanceTimersByTimeAsync(15_000)));
      expect(screen.getByText("This is taking longer than usual")).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});
