// Renders the Marketing section over the in-memory backend and the demonstration commands.
import { act, render } from "@testing-library/react";
import { BackendContext } from "../backend";
import { createRecordsBackend, type ProjectImageRecord } from "../backend/demoBackend";
import type { FakeBackend } from "../backend/fakeBackend";
import { uiStore, type UiProject } from "../store/uiStore";
import MarketingPage from "./MarketingPage";

export const PROJECT_ID = "p1";

export function project(patch: Partial<UiProject> = {}): UiProject {
  return {
    id: PROJECT_ID,
    name: "Focus Timer",
    updatedAt: 0,
    targets: ["iphone-6.9"],
    ascAppId: "6450000001",
    document: null,
    documentHydrated: false,
    ...patch,
  };
}

export function makeBackend(images: ProjectImageRecord[] = []): FakeBackend {
  return createRecordsBackend({ workspace: { _id: "w", name: "W" }, user: { _id: "u" }, projects: [], images });
}

/** Shows the section for the projects given, the first one open. */
export async function showMarketing(projects: UiProject[] | null, backend: FakeBackend = makeBackend()) {
  uiStore.setState({ projects: projects ?? [], activeProjectId: projects?.[0]?.id ?? null, projectTabs: {} });
  const view = render(
    <BackendContext.Provider value={backend}>
      <MarketingPage />
    </BackendContext.Provider>,
  );
  await act(async () => {});
  return { ...view, backend };
}

/** The arguments of every call of one backend function, in order. */
export const callsOf = (backend: FakeBackend, name: string) => backend.calls.filter((c) => c.name === name).map((c) => c.args);
