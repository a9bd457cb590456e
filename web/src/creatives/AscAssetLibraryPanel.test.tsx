import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendContext } from "../backend/hooks";
import { createFakeBackend } from "../backend/fakeBackend";
import { client } from "../native/client";
import { uiStore } from "../store/uiStore";
import { installFakeBridge } from "../testing/fakeBridge";
import { AscAssetLibraryPanel } from "./AscAssetLibraryPanel";
import { readyMaterials } from "./assetLibraryModel";
import type { CreativeRequest, Resource } from "../shared/sync/syncSource";
import { REF_DATA } from "../shared/sync/testRefData";

const headerImage = (id: string, state = "COMPLETE"): Resource => ({
  type: "appAssetLibraryImages",
  id,
  attributes: { fileName: `${id}.png`, fileSize: 100, state, imageAsset: { width: 3840, height: 1646, templateUrl: `https://img.example/${id}/{w}x{h}.{f}` } },
});
const placement = (id: string, assetId: string): Resource => ({
  type: "appAssetLibraryPlacements",
  id,
  attributes: { placementType: "PRODUCT_PAGE_HEADER_ASSET", placementGroup: "DEFAULT_IOS", state: "COMPLETE" },
  relationships: { image: { data: { type: "appAssetLibraryImages", id: assetId } } },
});

/** App Store Connect as the proxy answers it, with what the test changes between reads. */
function apple() {
  const world = {
    library: [headerImage("img-a"), headerImage("img-b"), headerImage("img-c", "UPLOAD_COMPLETE")],
    placements: [] as Resource[],
    /** Answers for the placements after the first read, one per read. */
    laterPlacements: [] as Resource[][],
    customPages: [{ type: "appCustomProductPages", id: "cpp-1", attributes: { name: "Spring", visible: false } }] as Resource[] | Error,
    tests: [{ type: "appStoreVersionExperiments", id: "exp-1", attributes: { name: "Icons", state: "PREPARE_FOR_SUBMISSION" } }] as Resource[],
    treatments: ["A", "B", "C"].map((n) => ({ type: "appStoreVersionExperimentTreatments", id: `t-${n}`, attributes: { name: n } })) as Resource[],
  };
  const seen: CreativeRequest[] = [];
  const answer = (r: CreativeRequest): unknown => {
    if (r.resource === "appAssetLibraryRefData") return { data: [{ id: "ref", attributes: REF_DATA }] };
    if (r.relationship === "assetLibrary") return { data: { type: "appAssetLibraries", id: "lib" } };
    if (r.relationship === "images") return { data: world.library };
    if (r.relationship === "videos") return { data: [] };
    if (r.relationship === "appCustomProductPages") {
      if (world.customPages instanceof Error) throw "App Store Connect 403: Custom product pages are not available";
      return { data: world.customPages };
    }
    if (r.relationship === "appStoreVersionExperimentsV2") return { data: world.tests };
    if (r.relationship === "appStoreVersionExperimentTreatments") return { data: world.treatments };
    if (r.relationship === "appStoreVersionLocalizations") return { data: [{ type: "appStoreVersionLocalizations", id: "loc-en", attributes: { locale: "en-US" } }] };
    if (r.relationship === "appCustomProductPageVersions") return { data: [{ type: "appCustomProductPageVersions", id: "cpv-1", attributes: { state: "PREPARE_FOR_SUBMISSION", deepLink: "" } }] };
    if (r.relationship === "appCustomProductPageLocalizations") return { data: [{ type: "appCustomProductPageLocalizations", id: "cpl-en", attributes: { locale: "en-US", promotionalText: "" } }] };
    if (r.relationship === "searchKeywords") return { data: [] };
    if (r.relationship === "placements") {
      const shown = world.placements;
      if (world.laterPlacements.length) world.placements = world.laterPlacements.shift()!;
      return { data: shown };
    }
    if (r.resource === "appStoreVersions") return { data: { type: "appStoreVersions", id: r.id } };
    if (r.method === "POST") return { data: { type: r.resource, id: `new-${seen.length}` } };
    return { data: null };
  };
  const bridge = installFakeBridge({
    asc_creative_request: (payload) => {
      const r = (payload as { input: CreativeRequest }).input;
      seen.push(r);
      return answer(r);
    },
  });
  const writes = () => seen.filter((r) => r.method && r.method !== "GET").map((r) => `${r.method} ${r.resource}${r.id ? `/${r.id}` : ""}`);
  return { world, seen, bridge, writes };
}

async function show(tab: "main" | "custom" | "tests" | "library", project: Record<string, unknown> = {}) {
  uiStore.setState({
    activeProjectId: "p1",
    projects: [{ id: "p1", name: "Orbit", updatedAt: 0, document: null, documentHydrated: false, primaryLocale: "en-US", ascAppId: "123", ascVersionId: "ver-1", ...project }],
  });
  const backend = createFakeBackend({ queries: { "creatives:media": () => [] } });
  render(
    <BackendContext.Provider value={backend}>
      <AscAssetLibraryPanel tab={tab} />
    </BackendContext.Provider>,
  );
  await act(async () => {});
}

async function choose(label: string, option: string) {
  fireEvent.click(screen.getByRole("combobox", { name: label }));
  await act(async () => fireEvent.click(screen.getByRole("option", { name: option })));
}

async function confirmWith(title: string, button: string) {
  const dialog = await screen.findByRole("dialog", { name: title });
  const message = dialog.textContent;
  await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: button })));
  await act(async () => {});
  return message;
}

beforeEach(() => {
  vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
  vi.spyOn(client, "listCredentials").mockResolvedValue([{ id: "asc:k", kind: "app_store_connect", label: "Key", configured: true }]);
});
afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
  vi.restoreAllMocks();
});

describe("AscAssetLibraryPanel", () => {
  it("uses the credential Main Page uses when the project has none bound: the configured one", async () => {
    vi.spyOn(client, "getAscProjectCredential").mockResolvedValue(null);
    const { seen } = apple();
    await show("library");
    await act(async () => {});
    expect(screen.queryByText("Connect this project to App Store Connect on Main Page first.")).toBeNull();
    expect(seen.some((r) => r.credentialId === "asc:k")).toBe(true);
  });

  it("shows only the connection hint without an App Store version", async () => {
    const { seen } = apple();
    await show("main", { ascVersionId: "" });
    expect(screen.getByText("Connect this project to App Store Connect on Main Page first.")).toBeTruthy();
    expect(seen).toEqual([]);
  });

  it.each([
    ["main", false],
    ["custom", true],
  ] as const)("on %s a failing custom-pages list is shown: %s", async (tab, shown) => {
    const { world } = apple();
    world.customPages = new Error("refused");
    await show(tab);
    expect(screen.queryByText("App Store Connect 403: Custom product pages are not available") !== null).toBe(shown);
  });

  it("refuses a placement beyond the allowance and shows an already placed asset as saved without placing it twice", async () => {
    const { world, writes } = apple();
    world.placements = [placement("pl-1", "img-a")];
    await show("main");
    // The asset that is still uploading is not offered.
    fireEvent.click(screen.getByRole("combobox", { name: "Asset Library" }));
    expect(screen.queryByRole("option", { name: /img-c/ })).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("option", { name: "img-b.png · complete" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Use on page" })));
    expect(screen.getByRole("alert").textContent).toBe("This placement allows 1 material(s). Remove an existing placement first.");

    await choose("Asset Library", "img-a.png · complete");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Use on page" })));
    expect(screen.getByText("Saved")).toBeTruthy();
    expect(writes()).toEqual([]);
  });

  it("asks before placing with the page, language, placement and device, then posts the placement", async () => {
    const { seen, writes } = apple();
    await show("main");
    await choose("Asset Library", "img-a.png · complete");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Use on page" })));
    expect(await confirmWith("Use on page", "Use on page")).toContain("Main Page · English (U.S.) · Headers · IOS");
    expect(writes()).toEqual(["POST appAssetLibraryPlacements"]);
    expect(seen.find((r) => r.method === "POST")!.body).toEqual({
      data: {
        type: "appAssetLibraryPlacements",
        attributes: { placementType: "PRODUCT_PAGE_HEADER_ASSET", placementGroup: "DEFAULT_IOS" },
        relationships: { appStoreVersionLocalization: { data: { type: "appStoreVersionLocalizations", id: "loc-en" } }, image: { data: { type: "appAssetLibraryImages", id: "img-a" } } },
      },
    });
  });

  it("refuses to remove a placement when Apple's placements changed since they were loaded", async () => {
    const { world, writes } = apple();
    world.placements = [placement("pl-1", "img-a")];
    world.laterPlacements = [[{ ...placement("pl-1", "img-a"), attributes: { ...placement("pl-1", "img-a").attributes, state: "PROCESSING" } }]];
    await show("main");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Remove" })));
    await confirmWith("Remove", "Remove");
    expect(screen.getByRole("alert").textContent).toBe("The page changed in Apple. Refresh and review the changes before trying again.");
    expect(writes()).toEqual([]);
  });

  it("opens an existing custom page of the same name instead of creating a second one", async () => {
    const { seen, writes } = apple();
    await show("custom");
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: " Spring " } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Create" })));
    expect(writes()).toEqual([]);
    expect(seen.some((r) => r.resource === "appCustomProductPages" && r.id === "cpp-1" && r.relationship === "appCustomProductPageVersions")).toBe(true);
    expect(screen.getByRole("heading", { name: "Spring" })).toBeTruthy();
  });

  it("allows no fourth variant", async () => {
    apple();
    await show("tests");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Icons · prepare for submission" })));
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "D" } });
    expect((screen.getByRole("button", { name: "Add variant" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("checks the traffic of a new test", async () => {
    apple();
    await show("tests");
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Colours" } });
    fireEvent.change(screen.getByLabelText("Traffic (%)"), { target: { value: "0" } });
    expect(screen.getByText("Use 1 to 100%.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Create" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("ready materials", () => {
  const library = [headerImage("img-a"), { ...headerImage("failed"), attributes: { ...headerImage("failed").attributes, fileName: "retry.png", state: "FAILED" } }];
  const material = (fields: Record<string, unknown>) => ({ kind: "image" as const, url: "https://cdn.example/x.png", fileName: "new.png", width: 3840, height: 1646, size: 100, mimeType: "image/png", ...fields });

  it.each([
    ["a fitting new image", material({}), true],
    ["one already in the library", material({ fileName: "img-a.png" }), false],
    ["one whose library copy failed", material({ fileName: "retry.png" }), true],
    ["one without an address", material({ url: undefined }), false],
    ["sound", material({ kind: "audio" }), false],
    ["the wrong size", material({ width: 1000, height: 1000 }), false],
    ["the wrong type", material({ mimeType: "image/webp" }), false],
  ])("%s is ready: %s", (_name, m, ready) => {
    expect(readyMaterials([m], library, REF_DATA, "PRODUCT_PAGE_HEADER_ASSET", "DEFAULT_IOS").length === 1).toBe(ready);
  });
});
