import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import { uiStore } from "../store/uiStore";
import ReleasePage, { initialReleaseStore } from "./ReleasePage";
import { renderWithBackend, syncRunBackend, testProject } from "./testSupport";

afterEach(() => vi.restoreAllMocks());

describe("ReleasePage", () => {
  it.each([
    [{ ascAppId: "1", playPackageName: "com.a" }, undefined, "apple"],
    [{ ascAppId: "", playPackageName: "com.a" }, undefined, "google_play"],
    [{ ascAppId: "", playPackageName: "" }, undefined, "apple"],
    [{ ascAppId: "1", playPackageName: "com.a" }, "google_play", "google_play"],
  ] as const)("opens %j with remembered %s on %s", (fields, remembered, store) => {
    expect(initialReleaseStore(testProject(fields), remembered)).toBe(store);
  });

  it("keeps both panels mounted, loads only the shown one and remembers the choice", async () => {
    vi.spyOn(client, "listCredentials").mockResolvedValue([{ id: "asc:k", kind: "app_store_connect", label: "Key", configured: true }]);
    vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
    vi.spyOn(client, "getPlayProjectCredential").mockResolvedValue(null);
    vi.spyOn(client, "findLocalBuilds").mockResolvedValue([]);
    const load = vi.spyOn(client, "getAppleReleaseStatus").mockResolvedValue({ builds: [], fetchedAt: Date.now(), live: { id: "v", versionString: "1.0", state: "READY_FOR_SALE", phase: "live" } });
    uiStore.setState({ projectTabs: {} });
    renderWithBackend(<ReleasePage />, syncRunBackend(), testProject({ playPackageName: "com.orbit" }));
    await act(async () => {});
    expect(load).toHaveBeenCalledTimes(1);
    const switchers = screen.getAllByRole("radiogroup", { name: "Store", hidden: true });
    expect(switchers).toHaveLength(2);
    expect(screen.getAllByRole("radio", { name: "App Store · Live", hidden: true })).toHaveLength(2);

    await act(async () => fireEvent.click(screen.getAllByRole("radio", { name: "Google Play" })[0]!));
    expect(uiStore.getState().projectStoreTabs.p1).toBe("google_play");
    await act(async () => void window.dispatchEvent(new Event("focus")));
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("asks for a project without one", () => {
    vi.spyOn(client, "listCredentials").mockResolvedValue([]);
    renderWithBackend(<ReleasePage />, syncRunBackend());
    act(() => uiStore.setState({ activeProjectId: null }));
    expect(screen.getByText("Open a project first.")).toBeTruthy();
  });
});
