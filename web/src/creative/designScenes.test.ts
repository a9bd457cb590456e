import { describe, expect, it } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { createCreativeStore } from "../backend/fakeCreative";
import { assembleDesign } from "./assemble";
import { DESIGN_DELETED, designSceneLoader, NO_DESIGN } from "./designScenes";
import { creativeVideoDocument } from "./videoDocument";
import { artboard, design, imageLayer, run, textLayer } from "../shared/design/testFixtures";

function setup() {
  const { store, handlers } = createCreativeStore({ partSize: 10 });
  return { store, backend: createFakeBackend(handlers) };
}

const doc = design([
  artboard("hero", "Hero", [
    textLayer([run("Hello")], { localeText: { "de-DE": "Hallo" } }),
    imageLayer("pic", "asset_shot"),
  ]),
  artboard("second", "Second"),
]);

describe("design rows in the fake backend", () => {
  it("stores a design as rows that assemble back into the document", async () => {
    const { backend } = setup();
    const created = await backend.mutation<{ designId: string; artboards: { artboardId: string; revision: number }[] }>("designs:create", {
      projectId: "p1",
      name: "Screens",
      document: doc,
    });
    expect(created.artboards).toHaveLength(2);
    const base = await backend.query<never>("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" });
    const assembled = assembleDesign(base, null, new Map());
    expect(assembled.document.artboards.map((a) => a.id)).toEqual(["hero", "second"]);
    expect(assembled.document.id).toBe("doc");
  });

  it("refuses stale and missing artboard rows, and applies commits in order", async () => {
    const { backend } = setup();
    const created = await backend.mutation<{ designId: string; artboards: { artboardId: string; revision: number }[] }>("designs:create", {
      projectId: "p1",
      name: "Screens",
      document: doc,
    });
    const row = created.artboards[0]!;
    const save = (expectedRevision: number, artboardId = row.artboardId) =>
      backend.mutation("artboards:save", { artboardId, expectedRevision, schemaVersion: 1, document: doc.artboards[0] });
    await expect(save(1)).resolves.toEqual({ revision: 2 });
    await expect(save(1)).rejects.toThrow("REVISION_CONFLICT");
    await expect(save(2, "gone")).rejects.toThrow("Artboard not found");

    const result = await backend.mutation<{ revisions: Record<string, number>; shelfRevision?: number }>("designs:commit", {
      designId: created.designId,
      schemaVersion: 1,
      artboards: [
        { id: "second" },
        { id: "third", document: artboard("third", "Third") },
      ],
      order: ["third", "hero"],
      shelf: { expectedRevision: 0, document: { elements: [], revision: 0 } },
    });
    expect(result).toEqual({ revisions: { third: 1 }, shelfRevision: 1 });
    const base = await backend.query<{ artboards: { document: { id: string } }[] }>("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" });
    expect(base.artboards.map((a) => a.document.id)).toEqual(["third", "hero"]);
  });

  it("lists held media parts without an address", async () => {
    const { backend, store } = setup();
    const { id } = await backend.action<{ id: string }>("r2:startMediaUpload", { projectId: "p1", fileName: "a.mp4", mimeType: "video/mp4", size: 25, checksum: "c" });
    store.holdPart(id, 1);
    const parts = await backend.action<{ number: number; url?: string }[]>("r2:mediaUploadParts", { id });
    expect(parts.map((p) => [p.number, Boolean(p.url)])).toEqual([
      [1, false],
      [2, true],
      [3, true],
    ]);
  });
});

describe("design scenes of videos", () => {
  const scene = (design?: { target: string; artboardId: string }) =>
    creativeVideoDocument.parse({
      schemaVersion: 2,
      purpose: "preview",
      width: 886,
      height: 1920,
      fps: 30,
      posterTime: 0,
      scenes: [{ id: "s", assetId: "", kind: "design", duration: 2, ...(design ? { design } : {}) }],
    }).scenes[0]!;

  it("loads the artboard in the language, with its asset addresses", async () => {
    const { backend } = setup();
    await backend.mutation("designs:create", { projectId: "p1", name: "Screens", document: doc });
    await backend.mutation("assets:register", { projectId: "p1", fileName: "shot.png" });
    const load = designSceneLoader(backend, "p1");
    const { artboard: shown, urls } = await load(scene({ target: "iphone-69-portrait", artboardId: "hero" }), "de-DE");
    const text = shown.elements[0]!;
    expect(text.type === "richText" && text.runs.map((r) => r.text).join("")).toBe("Hallo");
    expect(urls).toEqual({ asset_shot: null });
  });

  it.each([
    [undefined, NO_DESIGN],
    [{ target: "iphone-69-portrait", artboardId: "missing" }, DESIGN_DELETED],
    [{ target: "ipad-13-portrait", artboardId: "hero" }, DESIGN_DELETED],
  ])("fails for %j", async (design, message) => {
    const { backend } = setup();
    await backend.mutation("designs:create", { projectId: "p1", name: "Screens", document: doc });
    await expect(designSceneLoader(backend, "p1")(scene(design), "en-US")).rejects.toThrow(message);
  });
});
