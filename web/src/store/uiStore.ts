import { createStore, useStore, type StoreApi } from "zustand";
import type { AuthUser } from "./authUser";
import { localStore } from "./browserStorage";
import { AppIdentity, appKey } from "./identity";

export type View = "auth" | "projects" | "project" | "account" | "settings";
export type CloudSyncState = "idle" | "loading" | "ready";
export type StoreId = "apple" | "google_play";

/** The signed-in user as the interface keeps it; a name or address that is missing shows as absent. */
export type UiUser = Pick<AuthUser, "id"> & Partial<Omit<AuthUser, "id">>;

export interface CloudArtboardBinding {
  artboardId: string;
  revision: number;
}

export interface CloudShelf {
  revision: number;
  [key: string]: unknown;
}

/** A project as the projects list supplies it, plus what only the interface keeps. */
export interface UiProject {
  id: string;
  name: string;
  description?: string;
  updatedAt: number;
  status?: string;
  locales?: string[];
  primaryLocale?: string;
  targets?: string[];
  screenshotLocales?: string[];
  thumbnailUrl?: string;
  logoUrl?: string;
  iconUrl?: string;
  logoMarkUrl?: string;
  ascAppId?: string;
  ascAppName?: string;
  ascBundleId?: string;
  ascPlatform?: string;
  ascVersionId?: string;
  ascVersionString?: string;
  playPackageName?: string;
  playAppName?: string;
  playDeveloperId?: string;
  playConsoleAppId?: string;
  brief?: unknown;
  localFolderPath?: string;
  folderPath?: string;
  folderName?: string;
  document: unknown | null;
  documentHydrated: boolean;
  cloudDesignId?: string;
  cloudArtboards?: Record<string, CloudArtboardBinding>;
  cloudShelf?: CloudShelf;
}

/** What the projects list hands over: the backend's fields, without the interface's own. */
export type IncomingProject = Omit<
  UiProject,
  "document" | "documentHydrated" | "folderPath" | "folderName" | "cloudDesignId" | "cloudArtboards" | "cloudShelf"
>;

export interface CloudPagination {
  canLoadMore: boolean;
  isLoadingMore: boolean;
  loadMore: (() => void) | null;
}

export interface LoadedDesign {
  document: unknown;
  designId: string;
  artboards: Record<string, CloudArtboardBinding>;
  shelf?: CloudShelf;
}

export interface UiState {
  user: UiUser | null;
  view: View;
  projects: UiProject[];
  cloudSyncState: CloudSyncState;
  cloudPagination: CloudPagination;
  activeProjectId: string | null;
  resumeProject: boolean;
  projectTabs: Record<string, string>;
  projectStoreTabs: Record<string, StoreId>;
  projectAppleSections: Record<string, string>;
  settingsFromProject: boolean;
  screenshotTargetRequest: { projectId: string; targetId: string } | null;
  aiImageEditRequest: { projectId: string; target: unknown } | null;
}

export interface UiActions {
  setUser(user: UiUser | null): void;
  navigate(view: View): void;
  openSettings(): void;
  openProject(id: string): void;
  setProjectTab(id: string, tab: string): void;
  setProjectStoreTab(id: string, store: StoreId): void;
  setProjectAppleSection(id: string, section: string): void;
  openScreenshotsFor(id: string, targetId: string): void;
  clearScreenshotTargetRequest(): void;
  openAiImageEditFor(id: string, target: unknown): void;
  clearAiImageEditRequest(): void;
  addProject(project: UiProject): void;
  syncCloudProjects(list: IncomingProject[]): void;
  setCloudSyncState(state: CloudSyncState): void;
  setCloudPagination(pagination: CloudPagination): void;
  removeProject(id: string): void;
  updateProject(id: string, patch: Partial<UiProject>): void;
  updateDocument(id: string, document: unknown): void;
  hydrateProjectDocument(id: string, loaded: LoadedDesign): void;
  updateCloudShelf(id: string, shelf: CloudShelf): void;
  updateCloudArtboardRevision(id: string, key: string, revision: number): void;
  addCloudArtboardBinding(id: string, key: string, binding: CloudArtboardBinding): void;
  removeCloudArtboardBinding(id: string, key: string): void;
}

export type UiStore = UiState & UiActions;

export const UI_STORAGE_KEY = `${AppIdentity.slug}-ui`;
export const UI_STORAGE_VERSION = 4;

export function initialUiState(): UiState {
  return {
    user: null,
    view: "auth",
    projects: [],
    cloudSyncState: "idle",
    cloudPagination: { canLoadMore: false, isLoadingMore: false, loadMore: null },
    activeProjectId: null,
    resumeProject: false,
    projectTabs: {},
    projectStoreTabs: {},
    projectAppleSections: {},
    settingsFromProject: false,
    screenshotTargetRequest: null,
    aiImageEditRequest: null,
  };
}

type Persisted = Pick<UiState, "activeProjectId" | "resumeProject" | "projectTabs" | "projectStoreTabs">;

function persistedPart(state: UiState): Persisted {
  return {
    activeProjectId: state.activeProjectId,
    resumeProject: state.view === "project",
    projectTabs: state.projectTabs,
    projectStoreTabs: state.projectStoreTabs,
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function stringMap<V extends string>(value: unknown): Record<string, V> {
  const out: Record<string, V> = {};
  if (!isRecord(value)) return out;
  for (const [key, entry] of Object.entries(value)) if (typeof entry === "string") out[key] = entry as V;
  return out;
}

/** Reads the stored record; null when nothing usable is stored. `migrated` asks for a rewrite. */
export function readPersisted(raw: string | null): { state: Persisted; migrated: boolean } | null {
  if (raw === null) return null;
  let record: unknown;
  try {
    record = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isRecord(record) || !isRecord(record.state)) return null;
  const stored = record.state;
  const migrated = typeof record.version === "number" && record.version !== UI_STORAGE_VERSION;
  return {
    migrated,
    state: {
      activeProjectId: typeof stored.activeProjectId === "string" ? stored.activeProjectId : null,
      resumeProject: !migrated && stored.resumeProject === true,
      projectTabs: stringMap(stored.projectTabs),
      projectStoreTabs: stringMap<StoreId>(stored.projectStoreTabs),
    },
  };
}

function folderFor(project: IncomingProject, storage: Storage | null): Pick<UiProject, "folderPath" | "folderName"> {
  let path = project.localFolderPath;
  if (!path && storage) {
    try {
      path = storage.getItem(appKey(`folder:${project.id}`)) ?? undefined;
    } catch {
      path = undefined;
    }
  }
  if (!path) return {};
  const segments = path.split("/").filter((s) => s !== "");
  return { folderPath: path, folderName: segments[segments.length - 1] ?? path };
}

function mapProject(projects: UiProject[], id: string, change: (p: UiProject) => UiProject): UiProject[] {
  return projects.map((p) => (p.id === id ? change(p) : p));
}

/**
 * Creates the store. Reads the persisted record at once (local storage is synchronous), writes it
 * back after a migration, and after every change writes the four persisted members whole.
 */
export function createUiStore(storage: Storage | null = localStore(), now: () => number = Date.now): StoreApi<UiStore> {
  const write = (state: UiState) => {
    if (!storage) return;
    try {
      storage.setItem(UI_STORAGE_KEY, JSON.stringify({ state: persistedPart(state), version: UI_STORAGE_VERSION }));
    } catch {
      // Storage full or refused: the store keeps working in memory.
    }
  };

  let stored: ReturnType<typeof readPersisted> = null;
  try {
    stored = readPersisted(storage ? storage.getItem(UI_STORAGE_KEY) : null);
  } catch {
    stored = null;
  }

  const store = createStore<UiStore>()((set, get) => {
    const setTab = (id: string, tab: string) =>
      set((s) => ({ activeProjectId: id, view: "project", projectTabs: { ...s.projectTabs, [id]: tab } }));
    const patchProject = (id: string, change: (p: UiProject) => UiProject) =>
      set((s) => ({ projects: mapProject(s.projects, id, change) }));

    return {
      ...initialUiState(),
      ...(stored ? stored.state : {}),

      setUser: (user) =>
        set((s) =>
          user
            ? {
                user,
                view: s.resumeProject && s.activeProjectId ? "project" : "projects",
                resumeProject: false,
                cloudSyncState: "loading",
              }
            : { user: null, view: "auth", projects: [], activeProjectId: null, cloudSyncState: "idle" },
        ),
      navigate: (view) => set({ view, settingsFromProject: false }),
      openSettings: () =>
        set((s) => ({ view: "settings", settingsFromProject: s.view === "project" && s.activeProjectId !== null })),
      openProject: (id) => set({ activeProjectId: id, view: "project" }),
      setProjectTab: setTab,
      setProjectStoreTab: (id, storeId) => set((s) => ({ projectStoreTabs: { ...s.projectStoreTabs, [id]: storeId } })),
      setProjectAppleSection: (id, section) =>
        set((s) => ({ projectAppleSections: { ...s.projectAppleSections, [id]: section } })),
      openScreenshotsFor: (id, targetId) => {
        setTab(id, "screenshots");
        set({ screenshotTargetRequest: { projectId: id, targetId } });
      },
      clearScreenshotTargetRequest: () => set({ screenshotTargetRequest: null }),
      openAiImageEditFor: (id, target) => {
        setTab(id, "screenshots");
        set({ aiImageEditRequest: { projectId: id, target } });
      },
      clearAiImageEditRequest: () => set({ aiImageEditRequest: null }),
      addProject: (project) =>
        set((s) => ({
          projects: [project, ...s.projects.filter((p) => p.id !== project.id)],
          activeProjectId: project.id,
          view: "project",
          projectTabs: { ...s.projectTabs, [project.id]: "screenshots" },
        })),
      syncCloudProjects: (list) =>
        set((s) => {
          const current = new Map(s.projects.map((p) => [p.id, p]));
          const projects = list.map((incoming): UiProject => {
            const folder = folderFor(incoming, storage);
            const existing = current.get(incoming.id);
            return existing
              ? { ...existing, ...incoming, ...folder }
              : { ...incoming, ...folder, document: null, documentHydrated: false };
          });
          return { projects, cloudSyncState: "ready" };
        }),
      setCloudSyncState: (cloudSyncState) => set({ cloudSyncState }),
      setCloudPagination: (p) => {
        const c = get().cloudPagination;
        if (c.canLoadMore === p.canLoadMore && c.isLoadingMore === p.isLoadingMore && c.loadMore === p.loadMore) return;
        set({ cloudPagination: p });
      },
      removeProject: (id) =>
        set((s) => ({
          projects: s.projects.filter((p) => p.id !== id),
          ...(s.activeProjectId === id ? { activeProjectId: null, view: "projects" as const } : {}),
        })),
      updateProject: (id, patch) =>
        patchProject(id, (p) => {
          const merged: UiProject = { ...p, ...patch };
          if (patch.ascVersionId && patch.ascVersionId !== p.ascVersionId) {
            merged.document = null;
            merged.documentHydrated = false;
            delete merged.cloudDesignId;
            delete merged.cloudArtboards;
          }
          return merged;
        }),
      updateDocument: (id, document) =>
        patchProject(id, (p) => ({ ...p, document, documentHydrated: true, updatedAt: now() })),
      hydrateProjectDocument: (id, loaded) =>
        patchProject(id, (p) => ({
          ...p,
          document: loaded.document,
          documentHydrated: true,
          cloudDesignId: loaded.designId,
          cloudArtboards: loaded.artboards,
          ...(loaded.shelf !== undefined ? { cloudShelf: loaded.shelf } : {}),
        })),
      updateCloudShelf: (id, shelf) => patchProject(id, (p) => ({ ...p, cloudShelf: shelf })),
      updateCloudArtboardRevision: (id, key, revision) => {
        const project = get().projects.find((p) => p.id === id);
        const binding = project?.cloudArtboards?.[key];
        if (!binding) return;
        patchProject(id, (p) => ({ ...p, cloudArtboards: { ...p.cloudArtboards, [key]: { ...binding, revision } } }));
      },
      addCloudArtboardBinding: (id, key, binding) =>
        patchProject(id, (p) => ({ ...p, cloudArtboards: { ...(p.cloudArtboards ?? {}), [key]: binding } })),
      removeCloudArtboardBinding: (id, key) =>
        patchProject(id, (p) => {
          if (!p.cloudArtboards) return p;
          const rest = { ...p.cloudArtboards };
          delete rest[key];
          return { ...p, cloudArtboards: rest };
        }),
    };
  });

  if (stored?.migrated) write(store.getState());
  store.subscribe((state) => write(state));
  return store;
}

export function selectActiveProject(state: UiState): UiProject | null {
  return state.projects.find((p) => p.id === state.activeProjectId) ?? null;
}

/** The interface's one store, created when this module loads. */
export const uiStore = createUiStore();

/** Subscribes a component to a slice of the store; it re-renders when that slice changes (by identity). */
export function useUiStore<T>(selector: (state: UiStore) => T): T {
  return useStore(uiStore, selector);
}
