import { describe, expect, it } from "vitest";
import { createCreativeStore } from "../../backend/fakeCreative";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { artboard, imageLayer, run as textRun, textLayer } from "../../shared/design/testFixtures";
import { DEFAULT_THEME } from "../../shared/design/schema";
import { createToolRegistry } from "./registry";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";

const LIBRARY = "k1library000000000000";
const RECORDING = "k2recording0000000000";
const project = { _id: "p1", name: "Orbit", primaryLocale: "en-US", locales: ["en-US", "de-DE"], targets: ["iphone-69-portrait", "play-phone"] };

function design(artboards: Artboard[], target = "iphone-69-portrait"): DesignDocument {
  return { schemaVersion: 1, id: `doc-${target}`, projectId: "p1", locale: "en-US", target, theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards };
}

function setup() {
  const { store, handlers: creative } = createCreativeStore();
  const handlers: FakeHandlers = {
    queries: {
      ...creative.queries,
      "mcp:getProject": () => project,
      "creatives:sources": ({ ids }) => (ids as string[]).map((id) => (id === RECORDING ? { _id: id, kind: "video" } : null)),
    },
    mutations: creative.mutations,
  };
  store.assets.set(LIBRARY, { _id: LIBRARY, projectId: "p1", url: "https://assets.example/a.png", kind: "image", fileName: "a.png", width: 10, height: 20 });
  const registry = createToolRegistry({ backend: createFakeBackend(handlers), openProject: () => undefined, media: {} as never, compileShader: () => undefined });
  const seed = (doc: DesignDocument) => creative.mutations!["designs:create"]!({ projectId: "p1", name: "Set", document: doc });
  const rows = (target = "iphone-69-portrait") => {
    const found = [...store.designs.values()].find((d) => d.target === target)!;
    return store.artboards.get(found._id)!.map((r) => r.document as unknown as Artboard);
  };
  const commits = () => store.log.filter((c) => c.name === "designs:commit").length;
  return { store, seed, rows, commits, ...testExecutor(registry.tools, handlers) };
}

let n = 0;
const rid = () => `req-design-${++n}`;
const revisionOf = async (run: ReturnType<typeof setup>["run"], target?: string) =>
  ((await run("get_design", { projectId: "p1", ...(target ? { target } : {}), assets: false })) as { revision: string }).revision;

const SHADOW = { color: "#000000", opacity: 0.5, blur: 10, offsetX: 0, offsetY: 4 };
const shadowed = { ...imageLayer("pic", LIBRARY), shadow: SHADOW } as Element;
const boards = (count: number, extra: Partial<Artboard> = {}) => Array.from({ length: count }, (_, i) => ({ ...artboard(`a${i + 1}`, `Screenshot ${i + 1}`), ...extra }));

describe("reading designs", () => {
  it("lists the targets the project can have, with counts of screenshots and spares", async () => {
    const { run, seed } = setup();
    seed(design([...boards(2), { ...artboard("s1", "Spare"), excluded: true }]));
    const answer = (await run("list_designs", { projectId: "p1" })) as { primaryTarget: string; designs: Args[]; otherDevices: { target: string }[] };
    expect(answer.primaryTarget).toBe("iphone-69-portrait");
    expect(answer.designs.map((d) => d.target)).toEqual([
      "iphone-69-portrait",
      "play-phone",
      "splash-phone",
      "splash-tablet",
      "play-feature-graphic",
      "apple-header",
      "apple-search",
      "apple-universal",
      "apple-header-video",
      "apple-search-video",
    ]);
    expect(answer.designs[0]).toMatchObject({ kind: "screenshots", store: "apple", exists: true, screenshots: 2, spares: 1, storeLimit: 10, designLimit: 20 });
    expect(answer.designs[4]).toMatchObject({ kind: "play-feature-graphic", store: null, exists: false, designLimit: 1 });
    expect(answer.otherDevices.map((d) => d.target)).not.toContain("play-phone");
  });

  it.each([
    [{ target: "nope" }, "INVALID_INPUT:Unknown target nope. Read list_designs"],
    [{ locale: "fr-FR" }, "INVALID_INPUT:Add the listing language first"],
    [{ artboardIds: ["zz"] }, "NOT_FOUND:Screenshot zz not found"],
  ])("refuses get_design with %j", async (args, text) => {
    const { run, seed } = setup();
    seed(design(boards(1)));
    expect(await failure(run("get_design", { projectId: "p1", ...args }))).toBe(text);
  });

  it("answers a target without a design with the hint to create one", async () => {
    const { run } = setup();
    expect(await run("get_design", { projectId: "p1", target: "play-phone" })).toEqual({
      exists: false,
      target: "play-phone",
      label: "Android phone",
      next: "Call create_design with this target",
    });
  });

  it("summarises layers, lists the library and gives Apple's safe area", async () => {
    const { run, seed } = setup();
    seed(design([{ ...artboard("h1", "Header", [textLayer([textRun("Hi")], { hidden: true })]), width: 3840, height: 1646 }], "apple-header"));
    const answer = (await run("get_design", { projectId: "p1", target: "apple-header", summary: true })) as Args;
    expect(answer).toMatchObject({
      kind: "apple-creative",
      safeArea: { x: 1097, y: 493, width: 1646, height: 661 },
      note: "Keep key art and text inside. Apple may crop the rest.",
      locale: "en-US",
      primaryLocale: "en-US",
      assets: [{ assetId: LIBRARY, kind: "image", name: "a.png", width: 10, height: 20 }],
    });
    expect((answer.document as { artboards: unknown[] }).artboards).toEqual([{ id: "h1", name: "Header", layers: [{ id: "t1", name: "Headline", type: "richText", hidden: true }] }]);
  });

  it("lays an artboard stored at another size out at the target's size, and its revision holds for edits", async () => {
    const { run, seed, rows } = setup();
    seed(design([{ ...artboard("a1", "Small", [imageLayer("pic", LIBRARY)]), width: 645, height: 1398 }]));
    const answer = (await run("get_design", { projectId: "p1" })) as { revision: string; document: DesignDocument };
    const board = answer.document.artboards[0]!;
    expect([board.width, board.height]).toEqual([1290, 2796]);
    expect(board.elements.map((e) => [e.id, e.transform.width])).toEqual([["pic", 600]]);
    const edited = await run("edit_design", { projectId: "p1", expectedRevision: answer.revision, requestId: rid(), edits: [{ artboardId: "a1", name: "Big" }] });
    const stored = rows()[0]!;
    // The edit lands on the laid-out artboard: renamed, at the target's size, its layer scaled with it.
    expect([stored.name, stored.width, stored.height]).toEqual(["Big", 1290, 2796]);
    expect(stored.elements.map((e) => [e.id, e.transform.width])).toEqual([["pic", 600]]);
    const { revision } = edited as { revision: string };
    expect(revision).not.toBe(answer.revision);
    expect(await revisionOf(run)).toBe(revision);
  });
});

describe("editing designs", () => {
  it("merges patches member by member and removes members set to null", async () => {
    const { run, seed, rows } = setup();
    seed(design([artboard("a1", "One", [shadowed])]));
    const edits = [{ artboardId: "a1", elementId: "pic", patch: { transform: { x: 10 }, shadow: null } }];
    await run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), edits });
    const layer = rows()[0]!.elements[0]!;
    expect(layer.transform).toEqual({ ...shadowed.transform, x: 10 });
    expect(layer).not.toHaveProperty("shadow");
  });

  it("never lets a patch or theme member reach a prototype", async () => {
    const { run, seed, rows } = setup();
    seed(design([artboard("a1", "One", [shadowed])]));
    const patch = JSON.parse('{"__proto__": {"polluted": true}, "transform": {"__proto__": {"polluted": true}, "y": 5}, "shadow": {"__proto__": {"blendMode": "multiply"}, "blur": 3}}') as Args;
    const theme = JSON.parse('{"__proto__": {"polluted": true}, "constructor": {"prototype": {"polluted": true}}, "cornerRadius": 12}') as Args;
    await run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), theme, edits: [{ artboardId: "a1", elementId: "pic", patch }] });
    expect(({} as Args).polluted).toBeUndefined();
    const layer = rows()[0]!.elements[0]!;
    expect(Object.keys(layer.transform).sort()).toEqual(["height", "opacity", "rotation", "width", "x", "y"]);
    expect(layer.transform.y).toBe(5);
    expect((layer as { shadow?: unknown }).shadow).toEqual({ ...SHADOW, blur: 3 });
    expect(Object.getPrototypeOf(layer)).toBe(Object.prototype);
    const stored = (await run("get_design", { projectId: "p1", assets: false })) as { document: DesignDocument };
    expect(stored.document.theme).toEqual({ ...DEFAULT_THEME, cornerRadius: 12 });
  });

  it.each([
    [{ artboardId: "shelf", name: "x" }, "INVALID_INPUT:The shelf only holds layers"],
    [{ artboardId: "zz" }, "NOT_FOUND:Screenshot not found"],
    [{ artboardId: "a1", elementId: "zz", remove: true }, "NOT_FOUND:Layer not found"],
    [{ artboardId: "a1", elementId: "pic", element: imageLayer("pic", LIBRARY), patch: {} }, "INVALID_INPUT:Send element or patch, not both"],
    [{ artboardId: "a1", elementId: "pic", patch: { id: "other" } }, "INVALID_INPUT:A patch keeps the layer's id and type"],
    [{ artboardId: "a1", elementId: "pic", element: imageLayer("other", LIBRARY) }, "INVALID_INPUT:Keep the layer ID"],
    [{ artboardId: "a1", element: imageLayer("t1", LIBRARY) }, "INVALID_INPUT:Duplicate layer ID"],
    [{ artboardId: "a1", element: imageLayer("new", "k3foreign000000000000") }, "FORBIDDEN:Choose media from this project's library"],
    [{ artboardId: "a1", elementId: "pic", placeIn: { elementId: "pic" } }, "NOT_FOUND:placeIn layer not found"],
  ])("refuses the edit %j and changes nothing", async (edit, text) => {
    const { run, seed, commits } = setup();
    seed(design([artboard("a1", "One", [shadowed]), artboard("a2", "Two", [textLayer([textRun("Hi")])])]));
    const edits = [{ artboardId: "a1", name: "Renamed" }, edit];
    expect(await failure(run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), edits }))).toBe(text);
    expect(commits()).toBe(0);
  });

  it("accepts a recording of the project's videos after the media lookup", async () => {
    const { run, seed, rows } = setup();
    seed(design([artboard("a1")]));
    const clip: Element = { ...imageLayer("clip", RECORDING) };
    await run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), edits: [{ artboardId: "a1", element: clip }] });
    expect(rows()[0]!.elements.map((e) => e.id)).toEqual(["clip"]);
  });

  it("places a layer inside a turned parent and makes it follow the parent", async () => {
    const { run, seed, rows } = setup();
    const parent = { ...imageLayer("frame", LIBRARY), transform: { x: 100, y: 200, width: 50, height: 50, rotation: 90, opacity: 1 } };
    const child = { ...imageLayer("badge", LIBRARY), transform: { x: 10, y: 0, width: 5, height: 5, rotation: 5, opacity: 1 } };
    seed(design([artboard("a1", "One", [parent, child])]));
    await run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), edits: [{ artboardId: "a1", elementId: "badge", placeIn: { elementId: "frame" } }] });
    const placed = rows()[0]!.elements[1]!;
    expect(placed.transform.x).toBeCloseTo(100);
    expect(placed.transform.y).toBeCloseTo(210);
    expect(placed.transform.rotation).toBe(95);
    expect(placed.animation?.follow).toBe("frame");
  });

  it("keeps spares out of use while the store limit is full", async () => {
    const { run, seed, rows, commits } = setup();
    seed(design([...boards(10), { ...artboard("spare", "Spare"), excluded: true }]));
    const edits = [{ artboardId: "spare", excluded: false }];
    expect(await failure(run("edit_design", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), edits }))).toBe(
      "LIMIT_REACHED:The store limit is reached. Skip another screenshot first",
    );
    expect(commits()).toBe(0);
    const added = (await run("add_screenshot", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), duplicateId: "a2" })) as { artboardId: string };
    const stored = rows();
    expect(stored[2]).toMatchObject({ id: added.artboardId, name: "Screenshot 11", excluded: true });
    expect(stored).toHaveLength(12);
  });

  it("refuses a stale expected revision and an edit that changes nothing makes no commit", async () => {
    const { run, seed, commits } = setup();
    seed(design([artboard("a1", "One")]));
    const revision = await revisionOf(run);
    const stale = (await run("add_screenshot", { projectId: "p1", expectedRevision: "stale", requestId: rid() })) as { error: { message: string }; current: { revision: string } };
    expect(stale.error.message).toBe(`REVISION_CONFLICT:Read the current state again (${revision})`);
    expect(stale.current.revision).toBe(revision);
    expect(await run("edit_design", { projectId: "p1", expectedRevision: revision, requestId: rid(), edits: [] })).toEqual({ revision });
    expect(commits()).toBe(0);
  });
});

describe("arranging screenshots", () => {
  it.each([[["a1", "a2"]], [["a1", "a1", "a3"]], [["a3", "a2", "a1", "a4"]]])("refuses the order %j", async (artboardIds) => {
    const { run, seed } = setup();
    seed(design(boards(3)));
    expect(await failure(run("reorder_screenshots", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), artboardIds }))).toBe(
      "INVALID_INPUT:Include every screenshot exactly once",
    );
  });

  it("reorders, removes and keeps at least one screenshot", async () => {
    const { run, seed, rows } = setup();
    seed(design(boards(3)));
    await run("reorder_screenshots", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), artboardIds: ["a3", "a1", "a2"] });
    await run("remove_screenshot", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), artboardIds: ["a1"] });
    expect(rows().map((a) => a.id)).toEqual(["a3", "a2"]);
    expect(await failure(run("remove_screenshot", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), artboardIds: ["a3", "a2"] }))).toBe(
      "INVALID_INPUT:A design keeps at least one screenshot",
    );
  });
});

describe("design history", () => {
  it("undoes and redoes an agent's change, and answers a conflict after a user's edit", async () => {
    const { run, seed, rows, store } = setup();
    seed(design(boards(2)));
    await run("remove_screenshot", { projectId: "p1", expectedRevision: await revisionOf(run), requestId: rid(), artboardIds: ["a2"] });
    await run("undo", { projectId: "p1", area: "design", requestId: rid() });
    expect(rows().map((a) => a.name)).toEqual(["Screenshot 1", "Screenshot 2"]);
    await run("redo", { projectId: "p1", area: "design", requestId: rid() });
    expect(rows().map((a) => a.id)).toEqual(["a1"]);
    expect(await failure(run("redo", { projectId: "p1", area: "design", requestId: rid() }))).toBe("NOTHING_TO_UNDO:History is empty");

    const row = [...store.artboards.values()][0]![0]!;
    row.document = { ...row.document, name: "Renamed by the user" };
    row.revision += 1;
    const answer = (await run("undo", { projectId: "p1", area: "design", requestId: rid() })) as { error: { code: string; message: string }; current: { exists: boolean } };
    expect(answer.error).toEqual({ code: "REVISION_CONFLICT", message: "REVISION_CONFLICT:The design changed since. Read it again" });
    expect(answer.current.exists).toBe(true);
  });
});

describe("creating and copying designs", () => {
  it("creates a blank design once and copies it to another target, linked", async () => {
    const { run, rows } = setup();
    const created = (await run("create_design", { projectId: "p1", target: "iphone-69-portrait", from: "blank", requestId: rid() })) as Args;
    expect(created).toMatchObject({ created: true, target: "iphone-69-portrait" });
    expect(await failure(run("create_design", { projectId: "p1", target: "iphone-69-portrait", requestId: rid() }))).toBe(
      "ALREADY_EXISTS:iPhone Dynamic Island (large) already has a design. Use get_design",
    );
    await run("create_design", { projectId: "p1", target: "play-phone", from: { target: "iphone-69-portrait" }, requestId: rid() });
    const copy = rows("play-phone");
    expect(copy).toHaveLength(1);
    expect(copy[0]).toMatchObject({ width: 1080, height: 1920, linkId: rows()[0]!.id });
  });

  it("syncs one design into another and refuses the same target twice", async () => {
    const { run, seed, rows } = setup();
    seed(design([artboard("a1", "One", [textLayer([textRun("Hello")])])]));
    seed(design([{ ...artboard("b1", "Old"), width: 1080, height: 1920 }], "play-phone"));
    expect(await failure(run("sync_design", { projectId: "p1", from: "play-phone", to: "play-phone", mode: "replace", requestId: rid() }))).toBe(
      "INVALID_INPUT:Choose two different targets",
    );
    await run("sync_design", { projectId: "p1", from: "iphone-69-portrait", to: "play-phone", mode: "replace", requestId: rid() });
    expect(rows("play-phone").map((a) => [a.name, a.linkId, a.elements.length])).toEqual([["One", "a1", 1]]);
  });
});
