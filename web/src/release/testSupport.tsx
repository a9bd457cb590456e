import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { BackendContext } from "../backend/hooks";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { uiStore, type UiProject } from "../store/uiStore";

export function testProject(fields: Partial<UiProject> = {}): UiProject {
  return { id: "p1", name: "Orbit", updatedAt: 0, document: null, documentHydrated: false, ascAppId: "123", ascBundleId: "com.orbit", folderPath: "/home/u/orbit", ...fields };
}

/** A backend whose sync runs are numbered; `failCreate` makes creating one fail. */
export function syncRunBackend(options: { failCreate?: boolean } = {}): FakeBackend {
  let n = 0;
  return createFakeBackend({
    queries: { "playListings:byProject": () => [], "syncRuns:history": () => [] },
    mutations: {
      "syncRuns:create": () => {
        if (options.failCreate) throw new Error("Sync history is unavailable");
        return `run-${++n}`;
      },
      "syncRuns:update": () => null,
      "projectWorkspace:setActiveVersion": () => null,
    },
  });
}

export function renderWithBackend(ui: ReactElement, backend: FakeBackend, project: UiProject = testProject()) {
  uiStore.setState({ projects: [project], activeProjectId: project.id, projectStoreTabs: {} });
  return render(<BackendContext.Provider value={backend}>{ui}</BackendContext.Provider>);
}

/** The sync-run writes, without the reads. */
export const runWrites = (backend: FakeBackend) => backend.calls.filter((c) => c.kind !== "query" && c.name.startsWith("syncRuns:")).map((c) => [c.name, c.args]);
