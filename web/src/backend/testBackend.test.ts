import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { AUTOMATION_USER_KEY, TEST_BACKEND_KEY } from "./automation";
import type { ProjectRecord } from "./demoBackend";
import { createTestBackend, readTestBackendSeed } from "./testBackend";

const project = (id: string, name: string): ProjectRecord => ({
  _id: id,
  name,
  updatedAt: 1,
  status: "draft",
  locales: ["en-US"],
  primaryLocale: "en-US",
});
const SEED = { projects: [project("p1", "Orbit"), project("p2", "Harbor")], storeListings: [{ projectId: "p1" }] };

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the window's test backend seed", () => {
  it.each([
    ["inside the application under WebDriver with the automation user", true, true, "true", true],
    ["in a normal start (no WebDriver)", true, false, "true", false],
    ["outside the application", false, true, "true", false],
    ["without the automation user", true, true, null, false],
  ])("is read only %s", (_case, bridge, driven, user, honoured) => {
    if (bridge) installFakeBridge();
    vi.stubGlobal("navigator", { ...navigator, webdriver: driven });
    if (user !== null) localStorage.setItem(AUTOMATION_USER_KEY, user);
    localStorage.setItem(TEST_BACKEND_KEY, JSON.stringify(SEED));
    expect(readTestBackendSeed()).toEqual(honoured ? SEED : null);
  });

  it("starts empty on a document that is not a JSON object, and says so", () => {
    installFakeBridge();
    vi.stubGlobal("navigator", { ...navigator, webdriver: true });
    localStorage.setItem(AUTOMATION_USER_KEY, "true");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    for (const broken of ["[1]", "{oops", "null"]) {
      localStorage.setItem(TEST_BACKEND_KEY, broken);
      expect(readTestBackendSeed()).toEqual({});
    }
    expect(error).toHaveBeenCalledTimes(3);
  });
});

describe("the test backend", () => {
  it("answers the frame's functions from the seed and keeps the rest of the seed for later views", async () => {
    const backend = createTestBackend(SEED);
    expect(await backend.query("users:myWorkspace")).toEqual({ _id: "test-workspace", name: "Test workspace" });
    expect(await backend.query("users:me")).toEqual({ _id: "automation-user", heardFrom: "skip" });
    const first = await backend.query("projects:list", { workspaceId: "test-workspace", paginationOpts: { numItems: 1, cursor: null } });
    expect(first).toEqual({ page: [SEED.projects[0]], isDone: false, continueCursor: "1" });

    await backend.mutation("projects:update", { projectId: "p2", name: "Harbour" });
    const all = (await backend.query("projects:list", { paginationOpts: { numItems: 10, cursor: null } })) as { page: ProjectRecord[] };
    expect(all.page.map((p) => p.name)).toEqual(["Orbit", "Harbour"]);
    expect(SEED.projects[1]!.name).toBe("Harbor");
    expect(backend.seed.storeListings).toEqual([{ projectId: "p1" }]);
  });
});
