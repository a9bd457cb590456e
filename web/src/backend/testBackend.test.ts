import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { keepPageFile, pageFileUrl } from "../uploads/pageFiles";
import { AUTOMATION_USER_KEY, TEST_BACKEND_KEY } from "./automation";
import type { ProjectRecord } from "./demoBackend";
import { createTestBackend, readTestBackendSeed, TEST_BACKEND_STATE_KEY } from "./testBackend";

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

  it("fails the reads the seed names, as when the backend cannot be reached, and answers the rest", async () => {
    const backend = createTestBackend({ ...SEED, failReads: ["designs:getBase"] });
    await expect(backend.query("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" })).rejects.toThrow("The backend could not be reached.");
    expect(await backend.query("users:myWorkspace")).toEqual({ _id: "test-workspace", name: "Test workspace" });
  });
});

describe("the test backend's object storage", () => {
  const BASE = "https://talvoy-media.r2.cloudflarestorage.com/talvoy-test";
  const upload = (backend: ReturnType<typeof createTestBackend>, fileName: string) =>
    backend.action<{ objectKey: string; uploadUrl?: string }>("r2:createUpload", { projectId: "p1", fileName, mimeType: "image/png", size: 3, checksum: "x" });

  it("hands out signed upload addresses there, and stored files are read from there", async () => {
    const backend = createTestBackend({ ...SEED, objectStorage: BASE });
    const first = await upload(backend, "screen one.png");
    const second = await upload(backend, "screen one.png");
    expect(first.objectKey).not.toBe(second.objectKey);
    expect(first.uploadUrl).toMatch(new RegExp(`^${BASE}/uploads/p1/1/screen%20one\\.png\\?X-Amz-Algorithm=AWS4-HMAC-SHA256&.*X-Amz-Signature=`));

    const assetId = await backend.mutation<string>("assets:register", { projectId: "p1", kind: "screenshot", objectKey: first.objectKey, fileName: "screen one.png", mimeType: "image/png", size: 3 });
    const urls = await backend.query<Record<string, string | null>>("assets:getUrls", { assetIds: [assetId] });
    expect(urls[assetId]).toMatch(new RegExp(`^${BASE}/uploads/p1/1/screen%20one\\.png\\?X-Amz-Algorithm=`));
    expect(new URL(urls[assetId]!).pathname).toBe(new URL(first.uploadUrl!).pathname);
  });

  it.each([[undefined], ["http://talvoy-media.r2.cloudflarestorage.com/b"], ["not an address"], [42]])(
    "sends nothing without an https base (%s)",
    async (base) => {
      const backend = createTestBackend({ ...SEED, objectStorage: base as string | undefined });
      expect((await upload(backend, "a.png")).uploadUrl).toBeUndefined();
    },
  );

  it("without object storage gives the page's own copy of a file, and the placeholder for one it does not hold", async () => {
    const backend = createTestBackend(SEED);
    const { objectKey } = await upload(backend, "kept.png");
    keepPageFile(objectKey, new Blob(["picture"], { type: "image/png" }));
    const kept = await backend.mutation<string>("assets:register", { projectId: "p1", kind: "screenshot", objectKey, fileName: "kept.png", mimeType: "image/png", size: 7 });
    const other = await backend.mutation<string>("assets:register", { projectId: "p1", kind: "screenshot", objectKey: "uploads/p1/9/none.png", fileName: "none.png", mimeType: "image/png", size: 7 });
    const urls = await backend.query<Record<string, string | null>>("assets:getUrls", { assetIds: [kept, other] });
    expect(urls[kept]).toBe(pageFileUrl(objectKey));
    expect(urls[other]).not.toMatch(/^blob:/);
  });
});

describe("the test backend's kept state", () => {
  const names = async (backend: ReturnType<typeof createTestBackend>) =>
    ((await backend.query("projects:list", { paginationOpts: { numItems: 10, cursor: null } })) as { page: ProjectRecord[] }).page.map((p) => p.name);

  it("holds what an earlier run from the same seed left, with the same ids, and keeps adding to it", async () => {
    const first = createTestBackend(SEED, localStorage);
    await first.mutation("projects:update", { projectId: "p2", name: "Harbour" });
    const assetId = await first.mutation<string>("assets:register", { projectId: "p1", kind: "screenshot", objectKey: "k1", fileName: "one.png" });
    await expect(first.mutation("projects:update", { projectId: "missing", name: "x" })).rejects.toThrow("Project not found");

    const second = createTestBackend(SEED, localStorage);
    expect(await names(second)).toEqual(["Orbit", "Harbour"]);
    expect(((await second.query("assets:listEditorAssets", { projectId: "p1" })) as { _id: string }[]).map((a) => a._id)).toEqual([assetId]);
    await second.mutation("projects:remove", { projectId: "p1" });

    expect(await names(createTestBackend(SEED, localStorage))).toEqual(["Harbour"]);
  });

  it("starts from the seed again when the seed changed, when nothing is kept, or when the record is broken", async () => {
    await createTestBackend(SEED, localStorage).mutation("projects:update", { projectId: "p2", name: "Harbour" });
    expect(await names(createTestBackend({ ...SEED, workspace: { _id: "w2", name: "Other" } }, localStorage))).toEqual(["Orbit", "Harbor"]);
    expect(await names(createTestBackend(SEED))).toEqual(["Orbit", "Harbor"]);
    localStorage.setItem(TEST_BACKEND_STATE_KEY, "{broken");
    expect(await names(createTestBackend(SEED, localStorage))).toEqual(["Orbit", "Harbor"]);
  });
});
