import { describe, expect, it, vi } from "vitest";
import type { BackendClient } from "../../backend/client";
import { createFakeBackend } from "../../backend/fakeBackend";
import { createCreativeStore } from "../../backend/fakeCreative";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { artboard, design, imageLayer, run, textLayer } from "../../shared/design/testFixtures";
import { DEVICES_STAY, EDITOR_CLOSED, imageScreens, RUN_FAILED, RUN_GONE, runEnhance, type EnhanceChoices, type EnhanceRunDeps } from "./enhanceRun";

const hidden = (e: Element): Element => ({ ...e, hidden: true });
const composite: Element = { ...imageLayer("old-ai", "ai-asset"), name: "AI Enhance", aiComposite: { mode: "editable-text", sourceRevision: 0, protectedAppScreens: true } } as Element;
const frame = { ...imageLayer("frame", "x"), type: "deviceFrame", name: "Phone", screenshotAssetId: "shot-1" } as unknown as Element;

function board(): Artboard {
  return {
    ...artboard("a1", "Home", [
      imageLayer("bg-shot", "shot-2"),
      composite,
      frame,
      { ...imageLayer("broken", "shot-3"), name: "Broken" },
      { ...imageLayer("same", "shot-1"), name: "Same screen" },
      textLayer([run("Plan your day")], { id: "headline", transform: { x: 100, y: 200, width: 600, height: 150, rotation: 0, opacity: 1 } }),
      hidden(textLayer([run("Hidden")], { id: "ghost" })),
    ]),
    background: { kind: "ai-chroma" },
    revision: 7,
  };
}

function setup(options: { open?: () => boolean } = {}) {
  const { store, handlers } = createCreativeStore({ editedPicture: () => "https://images.example/result.png" });
  handlers.mutations!["ai/uploads:createAiUploadUrl"] = () => "https://uploads.example/ai";
  const backend = createFakeBackend(handlers);
  let doc: DesignDocument | null = design([board()]);
  const uploads: { address: string; picture: string }[] = [];
  const rendered: Artboard[] = [];
  const guides: unknown[] = [];
  const log: string[] = [];
  const deps: EnhanceRunDeps = {
    backend,
    projectId: "p1",
    urls: { "shot-1": "https://cdn.example/1.png", "shot-2": "https://cdn.example/2.png", "shot-3": "https://cdn.example/3.png", "ai-asset": "https://cdn.example/ai.png" },
    render: async (a) => {
      rendered.push(a);
      return new Blob(["blueprint"]);
    },
    drawGuide: async (_blueprint, boxes, size) => {
      guides.push({ boxes, size });
      return new Blob(["guide"]);
    },
    load: async (url) => {
      if (url.endsWith("3.png")) throw new Error("404");
      return new Blob([url]);
    },
    trim: async (picture) => {
      const text = await picture.text();
      return text.includes("empty") ? null : new Blob([`visible part of ${text}`]);
    },
    upload: async (address, picture) => {
      uploads.push({ address, picture: await picture.text() });
      return `up-${uploads.length}`;
    },
    isOpen: options.open ?? (() => true),
    apply: {
      resample: async () => new Blob(["png"]),
      store: async () => "new-asset",
      document: () => doc,
      commit: (next) => {
        doc = next;
      },
      markApplied: (jobIds) => backend.mutation("ai/imageJobs:markApplied", { jobIds }).then(() => undefined),
    },
    log: (message) => log.push(message),
  };
  const screens = imageScreens([
    ...[1, 2, 3].map((n) => ({ assetId: `shot-${n}`, kind: "screenshot" as const, url: `https://cdn.example/${n}.png` })),
    { assetId: "render-1", kind: "render", url: "https://cdn.example/render.png", screenOverlayUrl: "https://cdn.example/overlay.png" },
    { assetId: "render-empty", kind: "render", url: "https://cdn.example/turned-away.png", screenOverlayUrl: "https://cdn.example/empty-overlay.png" },
    { assetId: "render-flat", kind: "render", url: "https://cdn.example/flat.png" },
    { assetId: "picture", kind: "image", url: "https://cdn.example/picture.png" },
  ]);
  return { store, deps, screens, uploads, rendered, guides, log, doc: () => doc! };
}

const choices = (extra: Partial<EnhanceChoices> = {}): EnhanceChoices => ({ prompt: "Studio light", textMode: "editable-text", protectAppScreen: true, placement: DEVICES_STAY, styleReferences: [], ...extra });
const startRequest = (store: ReturnType<typeof setup>["store"]) => store.log.find((c) => c.name === "ai/screenshots:startEnhance")!.args;

describe("one AI Enhance run", () => {
  it("sends the blueprint without texts, the text guide and the loadable app screens, then places the result under the text", async () => {
    const t = setup();
    const layerId = await runEnhance(board(), choices(), t.deps, t.screens);

    expect(t.rendered[0]!.elements.map((e) => e.id)).toEqual(["bg-shot", "old-ai", "frame", "broken", "same"]);
    expect(t.guides).toEqual([{ size: { width: 1344, height: 2912 }, boxes: [expect.objectContaining({ cx: (400 * 1344) / 1290, width: (600 * 1344) / 1290, rotation: 0 })] }]);
    expect(t.log).toEqual(["Could not load the app screen for Broken"]);
    expect(t.uploads.map((u) => u.picture)).toEqual(["blueprint", "guide", "https://cdn.example/2.png", "https://cdn.example/1.png"]);
    const args = startRequest(t.store);
    expect(args.target).toEqual({ artboardId: "a1", name: "Home", width: 1290, height: 2796, revision: 7 });
    expect(args.request).toEqual({
      userPrompt: "Studio light",
      blueprintId: "up-1",
      textGuideId: "up-2",
      appScreenIds: ["up-3", "up-4"],
      protectAppScreen: true,
      chromaBackground: true,
      ...DEVICES_STAY,
      textMode: "editable-text",
      size: "1344x2912",
    });

    const elements = t.doc().artboards[0]!.elements;
    expect(elements.map((e) => e.id)).toEqual(["bg-shot", "old-ai", "frame", "broken", "same", layerId, "headline", "ghost"]);
    expect(elements.find((e) => e.id === "old-ai")!.hidden).toBe(true);
    expect(t.doc().artboards[0]!.revision).toBe(8);
    expect(t.store.enhanceJobs[0]!.applied).toBe(true);
  });

  it("takes a 3D render's screen overlay cut to its visible part, and no other render or picture", async () => {
    const t = setup();
    const elements = ["render-flat", "picture", "render-empty", "render-1", "shot-1"].map((assetId) => ({ ...imageLayer(assetId, assetId), name: assetId }));
    await runEnhance({ ...board(), elements }, choices({ textMode: "baked-text" }), t.deps, t.screens);
    expect(t.uploads.map((u) => u.picture)).toEqual(["blueprint", "visible part of https://cdn.example/overlay.png", "https://cdn.example/1.png"]);
    expect(t.log).toEqual([]);
  });

  it("keeps texts in the blueprint with baked text and sends no guide", async () => {
    const t = setup();
    await runEnhance(board(), choices({ textMode: "baked-text", styleReferences: [new Blob(["style"])] }), t.deps, t.screens);
    expect(t.rendered[0]!.elements.map((e) => e.id)).toContain("headline");
    expect(t.guides).toEqual([]);
    const request = startRequest(t.store).request as Record<string, unknown>;
    expect(request.textGuideId).toBeUndefined();
    expect(request.styleReferenceIds).toEqual(["up-4"]);
  });

  it("refines from the previous result with every earlier round, without a new blueprint", async () => {
    const t = setup();
    await runEnhance(board(), choices({ prompt: "less bright", refine: { previousUrl: "https://cdn.example/ai.png", previousPrompt: "Studio light" } }), t.deps, t.screens);
    expect(t.rendered).toEqual([]);
    const request = startRequest(t.store).request as Record<string, unknown>;
    expect(request).toMatchObject({ userPrompt: "less bright", previousImageId: "up-1", previousPrompt: "Studio light", appScreenIds: ["up-2", "up-3"] });
    expect(request.blueprintId).toBeUndefined();
    const elements = t.doc().artboards[0]!.elements;
    expect(elements[2]).toMatchObject({ name: "AI Enhance", hidden: false });
  });

  it("leaves the result to the next opening when the editor closed while waiting", async () => {
    const t = setup({ open: () => false });
    await expect(runEnhance(board(), choices(), t.deps, t.screens)).rejects.toThrow(EDITOR_CLOSED);
    expect(t.store.enhanceJobs[0]!.applied).toBe(false);
  });

  it.each([
    [null, RUN_GONE],
    [{ status: "failed", error: "Content policy" }, "Content policy"],
    [{ status: "failed" }, RUN_FAILED],
  ])("fails on the job's answer %j", async (answer, message) => {
    const t = setup();
    const backend: BackendClient = {
      ...t.deps.backend,
      mutation: vi.fn(async (name: string) => (name === "ai/screenshots:startEnhance" ? "job-1" : "https://upload.example")) as BackendClient["mutation"],
      watch: ((_name: string, _args: unknown, onUpdate: (v: unknown) => void) => {
        onUpdate(undefined);
        onUpdate({ status: "running" });
        onUpdate(answer);
        return () => {};
      }) as BackendClient["watch"],
    };
    await expect(runEnhance(board(), choices(), { ...t.deps, backend }, t.screens)).rejects.toThrow(message);
  });
});
