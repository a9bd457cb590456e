// The designer on its own for the browser test: the in-page bridge of ./designerBridge standing in
// for the desktop shell, and the fake backend's design rows.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/creative/fonts";
import { BackendContext } from "../../src/backend/hooks";
import { createFakeBackend } from "../../src/backend/fakeBackend";
import { createCreativeStore } from "../../src/backend/fakeCreative";
import { EditorWorkspace } from "../../src/creative/designer/EditorWorkspace";
import { ScreenshotsSection } from "../../src/creative/designer/ScreenshotsSection";
import type { WorkspaceVariant } from "../../src/creative/designer/targetChoice";
import { confirmLeave } from "../../src/shared/ui/unsavedWork";
import { uiStore } from "../../src/store/uiStore";
import { decoration, device, textBlock } from "../../src/creative/starterParts";
import { targetOrFallback } from "../../src/shared/design/targets";
import { createFromTemplate, templateOrFirst } from "../../src/creative/templates";
import { installed, written, type WrittenFile } from "./designerBridge";

const params = new URLSearchParams(location.search);
const target = params.get("target") ?? "windows-16-9";
// Edited pictures are flat PNGs of the asked size.
const flatPicture = (width: number, height: number) => {
  const canvas = Object.assign(document.createElement("canvas"), { width, height });
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#2a9d8f";
  ctx.fillRect(0, 0, width, height);
  return canvas.toDataURL("image/png");
};
const { store: rows, handlers } = createCreativeStore({ editedPicture: flatPicture });
// "?usageFails" makes the asset uses fail until `designerTest.usageWorks()`.
let usageFails = params.has("usageFails");
// "?saveFails" makes artboard saves fail until `designerTest.saveWorks()`.
let saveFails = params.has("saveFails");
const backend = createFakeBackend({
  ...handlers,
  queries: {
    ...handlers.queries,
    "assetUsage:byProject": (args) => {
      if (usageFails) throw new Error("The asset uses are unavailable right now.");
      return handlers.queries!["assetUsage:byProject"]!(args);
    },
  },
  mutations: {
    ...handlers.mutations,
    "artboards:save": (args) => {
      if (saveFails) throw new Error("The cloud did not take the save.");
      return handlers.mutations!["artboards:save"]!(args);
    },
    // The browser test answers posts to this address with a storage id.
    "ai/uploads:createAiUploadUrl": () => `${location.origin}/ai-upload`,
    "projects:update": (args) => {
      rows.log.push({ name: "projects:update", args });
      return null;
    },
    ...Object.fromEntries(
      ["pages:ensurePublishingIdentity", "pages:lockIdentity"].map((name) => [
        name,
        (args: Record<string, unknown>) => {
          rows.log.push({ name, args });
          return null;
        },
      ]),
    ),
  },
  actions: {
    ...handlers.actions,
    // Stored uploads without an address: nothing leaves the page.
    "r2:createUpload": (args) => ({ objectKey: `test/${String(args.fileName)}`, headers: { contentType: String(args.mimeType), cacheControl: "no-store" } }),
    "r2:completeUpload": () => null,
    "ai/storeCopy:generateApple": (args) => {
      rows.log.push({ name: "ai/storeCopy:generateApple", args });
      const n = Number(args.screenshotCount);
      return {
        screenshotHeadlines: Array.from({ length: n }, (_, i) => `Plan your day ${i + 1}`),
        ...(args.includeSubheadlines ? { screenshotSubheadlines: Array.from({ length: n }, (_, i) => `All in one place ${i + 1}`) } : {}),
      };
    },
  },
});
// "?logo" gives the project a logo; "?empty" starts without a stored design.
if (params.has("logo")) handlers.mutations!["assets:register"]!({ projectId: "p1", kind: "image", fileName: "logo.png", logo: true });
// "?template=<id>" stores that template's design for the target instead: five screens, each with
// its headline and a device showing the picture "template-shot" (1290 × 2796 bands of colour).
const template = params.get("template");
if (template) {
  const shot = Object.assign(document.createElement("canvas"), { width: 1290, height: 2796 });
  const bands = shot.getContext("2d")!;
  for (let y = 0; y < 2796; y += 60) {
    bands.fillStyle = `hsl(${(y / 2796) * 360}, 70%, 55%)`;
    bands.fillRect(0, y, 1290, 60);
  }
  rows.assets.set("template-shot", { _id: "template-shot", projectId: "p1", kind: "image", fileName: "shot.png", width: 1290, height: 2796, createdAt: 1, url: shot.toDataURL("image/png") });
  const made = createFromTemplate(templateOrFirst(template), { projectId: "p1", locale: "en-US", headlines: [], screenshotAssetIds: ["template-shot"], target, artboardCount: 5 });
  handlers.mutations!["designs:create"]!({ projectId: "p1", name: "Demo", document: made });
} else if (!params.has("empty")) handlers.mutations!["designs:create"]!({
  projectId: "p1",
  name: "Demo",
  document: {
    schemaVersion: 1,
    id: "doc1",
    projectId: "p1",
    locale: "en-US",
    target,
    theme: { colors: ["#101827"], headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 },
    shelf: { elements: [], revision: 0 },
    // "?boards=<n>" makes n artboards instead of two.
    artboards: Array.from({ length: Number(params.get("boards") ?? 2) }, (_, i) => ["One", "Two"][i] ?? `Screen ${i + 1}`).map((name, i) => ({
      id: `board${i + 1}`,
      name,
      width: 3840,
      height: 2160,
      background: { kind: "solid", color: "#101827" },
      // "?frame" puts a laptop showing "shot-<n>" on each artboard.
      elements: [
        ...(params.has("frame") ? [device("builtin:laptop", `frame${i + 1}`, { x: 400, y: 300, width: 2000 }, `shot-${i + 1}`)] : []),
        // "?overhang" puts a red bar on the first artboard that reaches 400 px past its right edge.
        ...(params.has("overhang") && i === 0 ? [decoration("bar", { x: 3040, y: 900, width: 1200, height: 360 }, { kind: "solid", color: "#ff0000" }, { name: "Bar" })] : []),
      ],
      revision: 0,
    })),
  },
});
// "?sources=<target>,…" stores, for each of those targets, a design of one screen "One" with a
// "Headline" text reading "From <target>".
for (const source of (params.get("sources") ?? "").split(",").filter(Boolean)) {
  const { width, height } = targetOrFallback(source);
  handlers.mutations!["designs:create"]!({
    projectId: "p1",
    name: source,
    document: {
      schemaVersion: 1,
      id: `doc-${source}`,
      projectId: "p1",
      locale: "en-US",
      target: source,
      theme: { colors: ["#101827"], headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 },
      shelf: { elements: [], revision: 0 },
      artboards: [
        {
          id: `${source}-one`,
          name: "One",
          width,
          height,
          background: { kind: "solid", color: "#101827" },
          elements: [textBlock(`${source}-headline`, "Headline", `From ${source}`, { x: width * 0.1, y: height * 0.1, width: width * 0.5, height: height * 0.15 }, Math.round(height * 0.06))],
          revision: 0,
        },
      ],
    },
  });
}
// "?library" puts a red picture in the project's library and a green App Store image beside it.
const picture = document.createElement("canvas");
[picture.width, picture.height] = [400, 200];
const paint = picture.getContext("2d")!;
paint.fillStyle = "#ff0000";
paint.fillRect(0, 0, 400, 200);
paint.fillStyle = "#00aa00";
paint.fillRect(0, 0, 400, 200);
if (params.has("library")) rows.assets.set("store-green", { _id: "store-green", projectId: "p1", kind: "screenshot", origin: "asc", locale: "en-US", order: 0, fileName: "green.png", width: 400, height: 200, url: picture.toDataURL("image/png") });
paint.fillStyle = "#ff0000";
paint.fillRect(0, 0, 400, 200);
if (params.has("library")) rows.assets.set("asset-red", { _id: "asset-red", projectId: "p1", kind: "image", fileName: "red.png", width: 400, height: 200, createdAt: 1, url: picture.toDataURL("image/png") });
// "?render" adds a 3D render whose screen overlay shows its app screen as a 20 × 30 block at (50, 60).
if (params.has("render")) {
  const overlay = document.createElement("canvas");
  [overlay.width, overlay.height] = [400, 200];
  const draw = overlay.getContext("2d")!;
  draw.fillStyle = "#2563eb";
  draw.fillRect(50, 60, 20, 30);
  rows.assets.set("render-hero", { _id: "render-hero", projectId: "p1", kind: "render", fileName: "hero.png", width: 400, height: 200, createdAt: 3, url: picture.toDataURL("image/png"), screenOverlayUrl: overlay.toDataURL("image/png") });
}
// "?missing" adds a library picture whose file is gone.
if (params.has("missing")) rows.assets.set("asset-gone", { _id: "asset-gone", projectId: "p1", kind: "image", fileName: "gone.png", createdAt: 2, missing: true, url: "" });
// The logo, when asked for, is a picture the page holds: nothing is fetched from outside.
for (const asset of rows.assets.values()) if (asset.logo) asset.url = picture.toDataURL("image/png");
// "?targets=<target>,…" gives the project those targets instead of just the design's own.
const targets = params.get("targets")?.split(",") ?? [target];
uiStore.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, targets, primaryLocale: "en-US", locales: (params.get("locales") ?? "en-US").split(","), document: null, documentHydrated: false, ...(params.has("folder") ? { folderPath: "/work/app" } : {}) });
uiStore.getState().openProject("p1");

declare global {
  interface Window {
    designerTest: { rows: typeof rows; written: WrittenFile[]; installed: typeof installed; document: () => unknown; leave: () => Promise<boolean>; requestAiEdit: (target: string) => void; finishEnhance: (board: number) => void; usageWorks: () => void; saveWorks: () => void };
  }
}
window.designerTest = {
  rows,
  written,
  installed,
  document: () => uiStore.getState().projects[0]?.document,
  leave: () => confirmLeave("quit"),
  requestAiEdit: (target) => uiStore.getState().openAiImageEditFor("p1", target),
  usageWorks: () => {
    usageFails = false;
  },
  saveWorks: () => {
    saveFails = false;
  },
  // An AI Enhance run that finished while no window waited for it, made for the artboard as it is now.
  finishEnhance: (board) => {
    const artboard = (uiStore.getState().projects[0]!.document as { artboards: { id: string; name: string; width: number; height: number; revision: number }[] }).artboards[board]!;
    const target = { artboardId: artboard.id, name: artboard.name, width: artboard.width, height: artboard.height, revision: artboard.revision };
    rows.enhanceJobs.push({ jobId: `enhance-${board}`, projectId: "p1", url: flatPicture(artboard.width, artboard.height), target, textMode: "editable-text", protectAppScreen: true, applied: false });
    backend.refresh();
  },
};

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BackendContext.Provider value={backend}>
      {/* "?section" shows the whole store media section with its Media type choice. */}
      {params.has("section") ? <ScreenshotsSection /> : <EditorWorkspace variant={(params.get("variant") ?? "screenshots") as WorkspaceVariant} motionMode={params.get("motion") === "1"} />}
    </BackendContext.Provider>
  </StrictMode>,
);
