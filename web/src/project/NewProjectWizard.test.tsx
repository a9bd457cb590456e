import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { initialUiState, uiStore } from "../store/uiStore";
import { installFakeBridge } from "../testing/fakeBridge";
import { NewProjectWizard } from "./NewProjectWizard";

let backend: FakeBackend;
let closed = 0;

beforeEach(() => {
  closed = 0;
  uiStore.setState({ ...initialUiState(), user: { id: "u" }, view: "projects" });
  installFakeBridge({
    list_credentials: () => [{ id: "asc-1", kind: "app_store_connect", label: "Team key", configured: true }],
    list_asc_apps: () => [{ id: "app-1", name: "Garden", bundleId: "com.example.garden", platform: "IOS" }],
    list_asc_versions: () => [
      { id: "v1", versionString: "1.2", platform: "IOS", state: "READY_FOR_SALE", editable: false },
      { id: "v2", versionString: "1.3", platform: "IOS", state: "PREPARE_FOR_SUBMISSION", editable: true },
    ],
    bind_asc_project: () => null,
  });
  backend = createFakeBackend({
    queries: { "users:myWorkspace": () => ({ _id: "w1" }) },
    mutations: {
      "projects:create": () => "p-new",
      "projects:bindAsc": () => null,
      "designs:create": (args) => ({ designId: "d1", artboards: (args.document as { artboards: { id: string }[] }).artboards.map((a) => ({ documentId: a.id, artboardId: `s-${a.id}`, revision: 1 })) }),
    },
  });
});
afterEach(() => delete window.__TALVOY_BRIDGE__);

const mount = () =>
  render(
    <BackendContext.Provider value={backend}>
      <NewProjectWizard onClose={() => closed++} />
    </BackendContext.Provider>,
  );
const button = (name: string) => screen.getByRole("button", { name });

describe("new-project wizard", () => {
  it("offers the Screenshots step only while a store link allows an import, and creates the project", async () => {
    mount();
    expect(button("Continue")).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByPlaceholderText("App name"), { target: { value: "Garden" } });
    fireEvent.click(button("Continue"));
    expect(button("Skip")).toBeTruthy();
    fireEvent.click(button("Skip"));
    fireEvent.click(screen.getByRole("switch", { name: "App Store Connect" }));
    await waitFor(() => expect(button("Continue")).toHaveProperty("disabled", false));
    fireEvent.click(button("Continue"));
    expect(screen.getByText("Use current store screenshots")).toBeTruthy();
    fireEvent.click(button("Back"));
    fireEvent.click(screen.getByRole("switch", { name: "App Store Connect" }));
    expect(screen.queryByRole("button", { name: "Continue" })).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "App Store Connect" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Continue" })).toBeTruthy());
    fireEvent.click(button("Continue"));
    fireEvent.click(button("Create project"));
    await waitFor(() => expect(closed).toBe(1));
    expect(backend.calls.map((c) => c.name).filter((n) => n !== "users:myWorkspace")).toEqual(["projects:create", "projects:bindAsc", "designs:create"]);
    const created = uiStore.getState().projects[0]!;
    expect(created).toMatchObject({ id: "p-new", name: "Garden", ascVersionId: "v2", ascVersionString: "1.3", documentHydrated: true });
    expect(uiStore.getState()).toMatchObject({ activeProjectId: "p-new", view: "project" });
  });
});
