import { expect, it } from "vitest";
import { createDemoBackendClient } from "./demoBackend";

it("the demonstration backend keeps scenes with revisions and lists registered renders", async () => {
  const backend = createDemoBackendClient(0);
  const sceneId = await backend.mutation<string>("threeScenes:create", { projectId: "p", name: "Studio iPhone", document: { a: 1 } });
  await expect(backend.mutation("threeScenes:update", { sceneId, expectedRevision: 1, name: "Hero", document: { a: 2 } })).resolves.toEqual({ revision: 2 });
  await expect(backend.mutation("threeScenes:update", { sceneId, expectedRevision: 1, name: "Hero", document: { a: 3 } })).rejects.toThrow("REVISION_CONFLICT");
  await expect(backend.query("threeScenes:get", { sceneId })).resolves.toMatchObject({ name: "Hero", revision: 2, document: { a: 2 } });
  await backend.mutation("threeScenes:registerRender", { sceneId, sceneRevision: 2, fileName: "hero-2.png", width: 1290, height: 2796, screenOverlayObjectKey: "k", screenOverlayFileName: "hero-2.png.screen-overlay.png" });
  await backend.mutation("threeScenes:archive", { sceneId });
  const list = (archived: boolean) => backend.query<{ page: { name: string }[] }>("threeScenes:list", { projectId: "p", archived, paginationOpts: { numItems: 24, cursor: null } });
  expect((await list(false)).page).toEqual([]);
  expect((await list(true)).page.map((s) => s.name)).toEqual(["Hero"]);
  await expect(backend.query("assets:listEditorAssets", { projectId: "p", uploadedOnly: true })).resolves.toMatchObject([{ kind: "render", fileName: "hero-2.png", width: 1290, sourceThreeSceneId: sceneId, screenOverlayUrl: expect.stringMatching(/^data:image\/png;name=hero-2\.png\.screen-overlay\.png;base64,/) }]);
});
