import { describe, expect, it, vi } from "vitest";
import { UI_STORAGE_KEY, createUiStore, selectActiveProject, type IncomingProject, type UiProject } from "./uiStore";

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, String(v)),
  };
}

const stored = (storage: Storage) => JSON.parse(storage.getItem(UI_STORAGE_KEY) ?? "null");
const project = (id: string, extra: Partial<UiProject> = {}): UiProject => ({
  id,
  name: id,
  updatedAt: 1,
  document: null,
  documentHydrated: false,
  ...extra,
});
const incoming = (id: string, extra: Partial<IncomingProject> = {}): IncomingProject => ({
  id,
  name: `${id} (server)`,
  updatedAt: 2,
  ...extra,
});

describe("UiStore persistence", () => {
  it("starts on the sign-in view and goes to the projects list after sign-in", () => {
    const store = createUiStore(memoryStorage());
    expect(store.getState().view).toBe("auth");
    store.getState().setUser({ id: "u1" });
    expect(store.getState()).toMatchObject({ view: "projects", cloudSyncState: "loading" });
  });

  it("reopens the project shown when the last run ended", () => {
    const storage = memoryStorage();
    const first = createUiStore(storage);
    first.getState().setUser({ id: "u1" });
    first.getState().setProjectTab("p1", "release");
    expect(stored(storage)).toEqual({
      state: { activeProjectId: "p1", resumeProject: true, projectTabs: { p1: "release" }, projectStoreTabs: {} },
      version: 4,
    });
    const second = createUiStore(storage);
    expect(second.getState()).toMatchObject({ view: "auth", user: null, activeProjectId: "p1", resumeProject: true });
    second.getState().setUser({ id: "u1" });
    expect(second.getState()).toMatchObject({ view: "project", activeProjectId: "p1", resumeProject: false });
    expect(second.getState().projectTabs.p1).toBe("release");
  });

  it.each([3, 5])("migrates a record of version %d: ids and tabs kept, no resume, rewritten as 4", (version) => {
    const storage = memoryStorage({
      [UI_STORAGE_KEY]: JSON.stringify({
        state: {
          activeProjectId: "p9",
          resumeProject: true,
          projectTabs: { p9: "stores" },
          projectStoreTabs: { p9: "google_play" },
          view: "project",
        },
        version,
      }),
    });
    const store = createUiStore(storage);
    expect(store.getState()).toMatchObject({
      activeProjectId: "p9",
      resumeProject: false,
      projectTabs: { p9: "stores" },
      projectStoreTabs: { p9: "google_play" },
      view: "auth",
    });
    expect(stored(storage)).toEqual({
      state: { activeProjectId: "p9", resumeProject: false, projectTabs: { p9: "stores" }, projectStoreTabs: { p9: "google_play" } },
      version: 4,
    });
    store.getState().setUser({ id: "u" });
    expect(store.getState().view).toBe("projects");
  });

  it.each([
    ["not JSON", "{oops"],
    ["state not an object", JSON.stringify({ state: 3, version: 4 })],
  ])("ignores a stored value that is %s", (_label, raw) => {
    const store = createUiStore(memoryStorage({ [UI_STORAGE_KEY]: raw }));
    expect(store.getState()).toMatchObject({ activeProjectId: null, projectTabs: {}, view: "auth" });
  });

  it("takes a record without a numeric version as current", () => {
    const raw = JSON.stringify({ state: { activeProjectId: "p1", resumeProject: true, projectTabs: {}, projectStoreTabs: {} } });
    const storage = memoryStorage({ [UI_STORAGE_KEY]: raw });
    expect(createUiStore(storage).getState().resumeProject).toBe(true);
    expect(storage.getItem(UI_STORAGE_KEY)).toBe(raw);
  });

  it("forgets the active project on sign-out, in storage too", () => {
    const storage = memoryStorage();
    const store = createUiStore(storage);
    store.getState().setUser({ id: "u" });
    store.getState().openProject("p1");
    store.getState().setUser(null);
    expect(stored(storage).state.activeProjectId).toBeNull();
    expect(store.getState()).toMatchObject({ view: "auth", projects: [], cloudSyncState: "idle" });
  });

  it("works in memory when storage refuses", () => {
    const storage = memoryStorage();
    storage.setItem = () => {
      throw new Error("QuotaExceededError");
    };
    const store = createUiStore(storage);
    store.getState().openProject("p1");
    expect(store.getState().activeProjectId).toBe("p1");
  });
});

describe("UiStore projects", () => {
  it("merges a synced list: keeps loaded documents, drops unlisted projects, reads folders", () => {
    const storage = memoryStorage({ "talvoy:folder:p2": "/Users/me/code/app/" });
    const store = createUiStore(storage);
    store.setState({ projects: [project("p1", { document: { pages: 1 }, documentHydrated: true, cloudDesignId: "d1" }), project("gone")] });
    store.getState().syncCloudProjects([
      incoming("p1", { localFolderPath: "/work/alpha" }),
      incoming("p2"),
      incoming("p3"),
    ]);
    const [p1, p2, p3] = store.getState().projects;
    expect(store.getState().projects.map((p) => p.id)).toEqual(["p1", "p2", "p3"]);
    expect(p1).toMatchObject({ name: "p1 (server)", document: { pages: 1 }, documentHydrated: true, cloudDesignId: "d1", folderPath: "/work/alpha", folderName: "alpha" });
    expect(p2).toMatchObject({ folderPath: "/Users/me/code/app/", folderName: "app", document: null, documentHydrated: false });
    expect(p3?.folderPath).toBeUndefined();
    expect(store.getState().cloudSyncState).toBe("ready");
  });

  it("clears the document only when the App Store version changes", () => {
    const store = createUiStore(memoryStorage());
    const loaded = { document: { x: 1 }, documentHydrated: true, ascVersionId: "v1", cloudDesignId: "d", cloudArtboards: {} };
    store.setState({ projects: [project("p", loaded)] });
    store.getState().updateProject("p", { ascVersionId: "v1", name: "Renamed" });
    expect(store.getState().projects[0]).toMatchObject({ name: "Renamed", document: { x: 1 }, cloudDesignId: "d" });
    store.getState().updateProject("p", { ascVersionId: "v2" });
    const after = store.getState().projects[0]!;
    expect(after).toMatchObject({ document: null, documentHydrated: false, ascVersionId: "v2" });
    expect("cloudDesignId" in after || "cloudArtboards" in after).toBe(false);
  });

  it("does not notify when the pagination is unchanged", () => {
    const store = createUiStore(memoryStorage());
    const listener = vi.fn();
    store.subscribe(listener);
    store.getState().setCloudPagination({ canLoadMore: false, isLoadingMore: false, loadMore: null });
    expect(listener).not.toHaveBeenCalled();
    store.getState().setCloudPagination({ canLoadMore: true, isLoadingMore: false, loadMore: null });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("removes a project, leaving the view unless it was the active one", () => {
    const store = createUiStore(memoryStorage());
    store.setState({ projects: [project("a"), project("b")], activeProjectId: "a", view: "project" });
    store.getState().removeProject("b");
    expect(store.getState()).toMatchObject({ view: "project", activeProjectId: "a" });
    store.getState().removeProject("a");
    expect(store.getState()).toMatchObject({ view: "projects", activeProjectId: null, projects: [] });
  });

  it("opens a new project on its screenshots section and selects the active project", () => {
    const store = createUiStore(memoryStorage());
    store.setState({ projects: [project("a")] });
    store.getState().addProject(project("a", { name: "new" }));
    expect(store.getState().projects).toHaveLength(1);
    expect(store.getState().projectTabs.a).toBe("screenshots");
    expect(selectActiveProject(store.getState())?.name).toBe("new");
  });

  it("opens settings from a project with the way back remembered", () => {
    const store = createUiStore(memoryStorage());
    store.getState().openProject("a");
    store.getState().openSettings();
    expect(store.getState().settingsFromProject).toBe(true);
    store.getState().navigate("projects");
    expect(store.getState().settingsFromProject).toBe(false);
  });
});
