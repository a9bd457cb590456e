import { describe, expect, it } from "vitest";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import { contentDigest } from "../storeTools";
import { assetReferences } from "./projectTools";
import { createToolRegistry } from "./registry";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";

const ASSET = "k17a2b3c4d5e6f7g8h9j0";

/** A project with one Apple listing and a site, kept the way the hosted backend keeps them. */
function projectBackend() {
  const data = {
    project: { _id: "p1", name: "Orbit", brief: { summary: "An orbit tracker for everyone" } as unknown, description: "An orbit tracker for everyone" },
    listing: { locale: "en-US", draft: { locale: "en-US", name: "Orbit", subtitle: "Track" } as Args, revision: 1 },
    opened: [] as string[],
  };
  const handlers: FakeHandlers = {
    queries: {
      "mcp:getProject": () => data.project,
      "mcp:listings": () => ({ apple: [data.listing], google_play: [] }),
      "sites:get": () => ({ site: { revision: 3, settings: { theme: { backgroundImageAssetId: "k99old00000000000000000" } } } }),
      "sites:videos": () => [],
      "assets:listEditorAssets": () => [{ _id: ASSET }],
    },
    mutations: {
      "mcp:updateBrief": (args) => {
        data.project = { ...data.project, brief: args.brief, description: String(args.description ?? (args.brief as { summary?: string } | null)?.summary ?? "") };
        return null;
      },
      "mcp:patchListing": ({ fields }) => {
        const before = { ...data.listing.draft };
        data.listing = { ...data.listing, draft: { ...before, ...(fields as Args) }, revision: data.listing.revision + 1 };
        return { before, after: data.listing.draft, revision: data.listing.revision };
      },
      "mcp:restoreListing": ({ fields, expectedRevision }) => {
        if (expectedRevision !== data.listing.revision) throw new Error("REVISION_CONFLICT:stale");
        data.listing = { ...data.listing, draft: { locale: "en-US", ...(fields as Args) }, revision: data.listing.revision + 1 };
        return { revision: data.listing.revision };
      },
      "sites:save": (args) => ({ saved: true, revision: 4, args }),
    },
  };
  return { data, handlers };
}

function setup() {
  const { data, handlers } = projectBackend();
  const registry = createToolRegistry({ backend: createFakeBackend(handlers), openProject: (id) => data.opened.push(id), media: {} as never });
  return { data, ...testExecutor(registry.tools, handlers) };
}

let request = 0;
const rid = () => `req-${String(++request).padStart(4, "0")}`;

describe("project and text tools", () => {
  it("undoes two listing edits in reverse order, then has nothing to undo", async () => {
    const { run, data } = setup();
    const edit = (name: string, expectedRevision: number) =>
      run("update_listing", { projectId: "p1", store: "apple", locale: "en-US", expectedRevision, fields: { name }, requestId: rid() });
    await edit("Orbit Pro", 1);
    await edit("Orbit Max", 2);
    const undo = () => run("undo", { projectId: "p1", area: "text", requestId: rid() });
    expect(await undo()).toEqual({ changed: true });
    expect(data.listing.draft.name).toBe("Orbit Pro");
    await undo();
    expect(data.listing.draft.name).toBe("Orbit");
    expect(await failure(undo())).toBe("NOTHING_TO_UNDO:History is empty");
    await run("redo", { projectId: "p1", area: "text", requestId: rid() });
    expect(data.listing.draft.name).toBe("Orbit Pro");
  });

  it("refuses to undo over the user's own listing edit", async () => {
    const { run, data } = setup();
    await run("update_listing", { projectId: "p1", store: "apple", locale: "en-US", expectedRevision: 1, fields: { name: "Orbit Pro" }, requestId: rid() });
    data.listing = { ...data.listing, draft: { ...data.listing.draft, subtitle: "Typed in Talvoy" }, revision: 9 };
    const answer = await run("undo", { projectId: "p1", area: "text", requestId: rid() });
    expect(answer).toMatchObject({ error: { code: "REVISION_CONFLICT", message: "REVISION_CONFLICT:Listing changed since this edit" } });
    expect(data.listing.draft.subtitle).toBe("Typed in Talvoy");
  });

  it("clears brief and description for a null brief and undoes it", async () => {
    const { run, data } = setup();
    const { revision } = (await run("get_project", { projectId: "p1" })) as { revision: string };
    expect(revision).toBe(await contentDigest({ brief: data.project.brief, description: data.project.description }));
    const answer = await run("update_brief", { projectId: "p1", expectedRevision: revision, brief: null, requestId: rid() });
    expect(data.project).toMatchObject({ brief: null, description: "" });
    expect(answer).toEqual({ revision: await contentDigest({ brief: null, description: "" }) });
    await run("undo", { projectId: "p1", area: "text", requestId: rid() });
    expect(data.project.description).toBe("An orbit tracker for everyone");
    const stale = await run("update_brief", { projectId: "p1", expectedRevision: "old", brief: null, requestId: rid() });
    expect(stale).toMatchObject({ error: { code: "REVISION_CONFLICT" }, current: { name: "Orbit" } });
  });

  it("opens the project in the window", async () => {
    const { run, data } = setup();
    expect(await run("open_project", { projectId: "p1" })).toEqual({ opened: true });
    expect(data.opened).toEqual(["p1"]);
  });
});

describe("website tools", () => {
  const save = (extra: Args) => ({ projectId: "p1", expectedRevision: 3, requestId: rid(), ...extra });
  const localeWith = (assetId: string) => ({ locale: "en", images: { hero: [{ assetId: ASSET }, { assetId }] } });

  it.each([
    ["not-an-id", 'INVALID_INPUT:locales[0].images.hero[1].assetId "not-an-id" is not an asset id'],
    ["k0000000000000000000missing", 'NOT_FOUND:locales[0].images.hero[1].assetId asset "k0000000000000000000missing" is not in this project'],
  ])("refuses the asset %s with its path", async (assetId, text) => {
    const { run } = setup();
    expect(await failure(run("update_website", save({ locales: [localeWith(assetId)] })))).toBe(text);
  });

  it("saves with library assets, assets the site already uses and empty references", async () => {
    const { run } = setup();
    const settings = {
      theme: { accent: "#112233", background: "#ffffff", font: "modern", backgroundImageAssetId: "k99old00000000000000000" },
      sections: [{ id: "hero", type: "hero", background: { imageAssetId: "" } }],
      links: {},
      appLinks: {},
    };
    const answer = await run("update_website", save({ settings, locales: [localeWith(ASSET)] }));
    expect(answer).toMatchObject({ saved: true, args: { expectedRevision: 3, settings } });
    expect(await run("get_website", { projectId: "p1" })).toMatchObject({ revision: 3, assets: [{ _id: ASSET }] });
  });

  it("finds references at any depth whatever the key's case", () => {
    expect(assetReferences({ a: [{ LogoAssetID: "x" }, { assetId: "" }], b: { shareImageAssetId: "y" } }, "")).toEqual([
      { path: "a[0].LogoAssetID", id: "x" },
      { path: "b.shareImageAssetId", id: "y" },
    ]);
  });
});
