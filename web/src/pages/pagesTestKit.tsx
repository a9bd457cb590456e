// Shared set-up of the Pages section's view tests: the in-memory backend with the website's and
// documents' functions, one open project, and the section mounted on them.
import { render } from "@testing-library/react";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { siteHandlers } from "../backend/fakeSites";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore, type UiProject } from "../store/uiStore";
import PagesPage from "./PagesPage";

export interface PagesBackendOptions {
  /** The project's editor assets (screenshots and images). */
  assets?: unknown[];
  /** The values the backend suggests for the site's settings, such as the bundle id. */
  siteDefaults?: Record<string, unknown>;
}

export function pagesBackend({
  assets = [],
  siteDefaults,
}: PagesBackendOptions = {}): FakeBackend {
  const sites = siteHandlers();
  const get = sites.queries!["sites:get"]!;
  return createFakeBackend({
    queries: {
      ...sites.queries,
      "assets:listEditorAssets": () => assets,
      ...(siteDefaults && {
        "sites:get": (args) => ({
          ...(get(args) as object),
          defaults: siteDefaults,
        }),
      }),
    },
    mutations: sites.mutations,
    actions: sites.actions,
  });
}

/** Gives project "p1" its page address, "planner" unless told. */
export async function givePageAddress(
  backend: FakeBackend,
  slug = "planner",
): Promise<void> {
  await backend.mutation("pages:setProjectSlug", { projectId: "p1", slug });
}

/** What the backend was called with, by function name. */
export function callsOf(backend: FakeBackend, name: string) {
  return backend.calls.filter((c) => c.name === name).map((c) => c.args);
}

/** Opens project "p1", "Planner", with English and the given project fields. */
export function openProject(project: Partial<UiProject> = {}): void {
  localStorage.clear();
  uiStore.setState({
    ...initialUiState(),
    user: { id: "u" },
    view: "project",
    activeProjectId: "p1",
    projects: [
      {
        id: "p1",
        name: "Planner",
        updatedAt: 1,
        document: null,
        documentHydrated: false,
        primaryLocale: "en-US",
        locales: ["en-US"],
        ...project,
      },
    ],
  });
}

export function mountPages(backend: FakeBackend) {
  return render(
    <BackendContext.Provider value={backend}>
      <PagesPage />
    </BackendContext.Provider>,
  );
}
