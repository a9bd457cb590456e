import { describe, expect, it, vi } from "vitest";
import { createCreativeStore } from "../../backend/fakeCreative";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { DEFAULT_THEME } from "../../shared/design/schema";
import { artboard, run as textRun, textLayer } from "../../shared/design/testFixtures";
import type { ExportFile } from "../../shared/media/exportImages";
import { clampRegion, pictureGeometry, sheetSize, type DesignRenders } from "./designRenders";
import { checkMotion } from "./motionCheck";
import { createPreviewTools, motionTimes } from "./previewTools";
import { createToolRegistry } from "./registry";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";

const project = { _id: "p1", name: "Orbit", primaryLocale: "en-US", locales: ["en-US", "de-DE"], targets: ["iphone-69-portrait", "play-phone"] };

function design(artboards: Artboard[], target = "iphone-69-portrait"): DesignDocument {
  return { schemaVersion: 1, id: `doc-${target}`, projectId: "p1", locale: "en-US", target, theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards };
}

/** Renders that note what they were asked to draw and answer a tiny PNG-typed blob. */
function fakeRenders() {
  const calls: { kind: string; args: unknown[] }[] = [];
  const blob = () => new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });
  const renders: DesignRenders = {
    preview: async (...args) => (calls.push({ kind: "preview", args }), blob()),
    motion: async (...args) => (calls.push({ kind: "motion", args }), blob()),
    file: async (...args) => (calls.push({ kind: "file", args }), blob()),
  };
  return { calls, renders };
}

function setup() {
  const { store, handlers: creative } = createCreativeStore();
  const handlers: FakeHandlers = {
    queries: { ...creative.queries, "mcp:getProject": () => project },
    mutations: { ...creative.mutations, "pages:ensurePublishingIdentity": () => null, "pages:lockIdentity": () => null },
    actions: creative.actions,
  };
  const { calls, renders } = fakeRenders();
  const saved: { parts: string[]; names: string[] }[] = [];
  const saveToDownloads = vi.fn(async (parts: string[], files: ExportFile[]) => {
    saved.push({ parts, names: files.map((f) => f.name) });
    return { saved: files.length, folder: `/home/u/Downloads/Talvoy/${parts.join("/")}` };
  });
  const registry = createToolRegistry({
    backend: createFakeBackend(handlers),
    openProject: () => undefined,
    media: { saveToDownloads } as never,
    renders,
    compileShader: (code) => (code.includes("oops") ? "ERROR: 0:1: syntax error" : undefined),
  });
  const seed = (doc: DesignDocument) => creative.mutations!["designs:create"]!({ projectId: "p1", name: "Set", document: doc });
  return { store, seed, calls, saved, ...testExecutor(registry.tools, handlers) };
}

let n = 0;
const rid = () => `req-preview-${++n}`;
const moving = (artboardBase: Artboard, duration = 3): Artboard => ({ ...artboardBase, motion: { duration } });
const picture = (id: string, x: number, extra: Partial<Element> = {}) =>
  ({ id, name: id, type: "shape", shape: "rectangle", fill: { kind: "solid", color: "#ff0000" }, cornerRadius: 0, locked: false, hidden: false, transform: { x, y: 100, width: 200, height: 200, rotation: 0, opacity: 1 }, ...extra }) as Element;

describe("preview geometry", () => {
  it.each([
    [{ width: 1290, height: 2796 }, 2400, undefined, { width: 1107, height: 2400 }],
    [{ width: 1290, height: 2796 }, 2400, { x: 100, y: 100, width: 200, height: 100 }, { width: 1290, height: 2796, cut: { x: 100, y: 100, width: 200, height: 100, outWidth: 200, outHeight: 100 } }],
    [{ width: 1000, height: 500 }, 120, { x: 900, y: -50, width: 400, height: 100 }, { width: 1000, height: 500, cut: { x: 900, y: 0, width: 100, height: 100, outWidth: 100, outHeight: 100 } }],
    [{ width: 1000, height: 500 }, 120, { x: 0, y: 0, width: 400, height: 200 }, { width: 300, height: 150, cut: { x: 0, y: 0, width: 120, height: 60, outWidth: 120, outHeight: 60 } }],
  ])("draws %j at side %d with region %j as %j", (board, side, region, expected) => {
    expect(pictureGeometry(board, side, region)).toEqual(expected);
  });

  it("clamps a region into the artboard", () => {
    expect(clampRegion(100, 50, { x: -5, y: 70, width: 500, height: 10 })).toEqual({ x: 0, y: 49, width: 100, height: 1 });
  });

  it.each([
    [{}, [0.25, 0.75, 1.25, 1.75, 2.25, 2.75]],
    [{ from: 1, count: 3 }, [1, 2, 3]],
    [{ from: 2, to: 9, count: 2 }, [2, 3]],
    [{ times: [0.5, 9] }, [0.5, 9]],
  ])("samples a 3 s motion with %j at %j", (args, times) => {
    expect(motionTimes(3, args)).toEqual(times);
  });

  it("sizes a sheet so that the last row's cell ends 12 pixels above the bottom", () => {
    expect(sheetSize(6, 4, 100, 200)).toEqual({ width: 4 * 100 + 5 * 12, height: 2 * (200 + 28) + 3 * 12 });
  });
});

describe("preview tools", () => {
  it("previews a screenshot at the asked size and refuses unknown artboards", async () => {
    const { run, seed, calls } = setup();
    seed(design([artboard("a1")]));
    const answer = (await run("preview_screenshot", { projectId: "p1", artboardId: "a1", size: 2400 })) as { image: { data: string; mimeType: string }; revision: string };
    expect(answer.image).toEqual({ data: "iVBORw==", mimeType: "image/png" });
    expect(calls[0]!.args[2]).toEqual({ width: 1107, height: 2400 });
    expect(await failure(run("preview_screenshot", { projectId: "p1", artboardId: "zz" }))).toBe("NOT_FOUND:Screenshot not found");
    expect(await failure(run("preview_screenshot", { projectId: "p1", target: "play-phone", artboardId: "a1" }))).toBe("NOT_FOUND:Android phone has no design yet. Call create_design first");
  });

  it("shows six stills of a motion in a grid of at most four columns for a tall artboard", async () => {
    const { run, seed, calls } = setup();
    seed(design([moving(artboard("a1"), 6), artboard("still", "Still")]));
    await run("preview_motion", { projectId: "p1", artboardId: "a1" });
    const [, , times, geometry, columns] = calls[0]!.args as [unknown, unknown, number[], { width: number; height: number }, number];
    expect(times).toEqual([0.5, 1.5, 2.5, 3.5, 4.5, 5.5]);
    expect(columns).toBe(4);
    expect(geometry).toEqual({ width: 208, height: 450 });
    expect(await failure(run("preview_motion", { projectId: "p1", artboardId: "still" }))).toBe(
      "INVALID_INPUT:This artboard is still. Use preview_screenshot (it takes region too), or give it motion with edit_design",
    );
  });
});

describe("motion check", () => {
  const slideOut = { keyframes: [{ t: 0, dx: 0 }, { t: 2, dx: 1 }] };

  it("answers a still artboard with the note", async () => {
    const { run, seed } = setup();
    seed(design([artboard("a1")]));
    expect(await run("check_motion", { projectId: "p1", artboardId: "a1" })).toEqual({ ok: true, note: "This artboard is still: nothing moves." });
  });

  it("reports a layer that leaves the artboard, once per span, and neither a bleeding layer nor a backdrop", () => {
    const backdrop = picture("Backdrop", 0, { animation: slideOut, transform: { x: 0, y: 0, width: 1290, height: 2796, rotation: 0, opacity: 1 } });
    const board = moving({ ...artboard("a1", "One", [backdrop, picture("Runner", 500, { animation: slideOut }), picture("Bleed", -100, { animation: { loop: { preset: "float", period: 2, amount: 0.2 } } })]) });
    const { issues } = checkMotion(board, undefined, () => undefined);
    expect(issues).toEqual([
      { layer: "Runner", issue: "is partly off the artboard", seconds: "1" },
      { layer: "Runner", issue: "is off the artboard while visible", seconds: "1.25 to 3" },
    ]);
  });

  it("finds overlapping texts and texts outside Apple's safe area, and broken shaders", () => {
    const text = (id: string, x: number) => textLayer([textRun("Hello")], { id, name: id, transform: { x, y: 700, width: 400, height: 200, rotation: 0, opacity: 1 } });
    const shader = { id: "sh", name: "Glow", type: "shader", code: "oops", locked: false, hidden: false, transform: { x: 0, y: 0, width: 10, height: 10, rotation: 0, opacity: 1 } } as Element;
    const board = moving({ ...artboard("h1", "Header", [text("Left", 1200), text("Right", 1300), shader]), width: 3840, height: 1646 }, 1);
    const result = checkMotion(board, { x: 1097, y: 493, width: 1646, height: 661 }, (layer) => (layer.code === "oops" ? "syntax error" : undefined));
    expect(result.ok).toBe(false);
    expect(result.issues).toEqual([
      { layer: "Left + Right", issue: "texts overlap", seconds: "0 to 1" },
      { layer: "Glow", issue: "shader does not compile: syntax error", seconds: "all" },
    ]);
    // 25 for the frame and 15 for the shader, scaled by the share of a 4K frame (0.762): 30.5 ms a frame.
    expect(result.estimate).toEqual({ secondsPer4kFrame: 0.03, exportSeconds: 2 });
  });
});

describe("export tools", () => {
  it.each([
    [["en-US"], ["Orbit-1-Screenshot 1.jpg", "Orbit-spare-2-Spare.jpg"]],
    [["en-US", "de-DE"], ["Orbit-1-Screenshot 1-en-US.jpg", "Orbit-spare-2-Spare-en-US.jpg", "Orbit-1-Screenshot 1-de-DE.jpg", "Orbit-spare-2-Spare-de-DE.jpg"]],
  ])("exports %j as %j into the target's folder", async (locales, names) => {
    const { run, seed, saved, store } = setup();
    seed(design([artboard("a1"), { ...artboard("s1", "Spare"), excluded: true }]));
    const answer = (await run("export_screenshots", { projectId: "p1", artboardIds: ["a1", "s1"], locales, requestId: rid() })) as Args;
    expect(saved).toEqual([{ parts: ["Orbit", "iPhone Dynamic Island (large)"], names }]);
    expect(answer.export).toEqual({ saved: names.length, folder: "/home/u/Downloads/Talvoy/Orbit/iPhone Dynamic Island (large)" });
    expect(store.log.length).toBeGreaterThan(0);
  });

  it("saves the first artboard in use of a feature graphic once per language", async () => {
    const { seed, backend } = setup();
    seed(design([{ ...artboard("spare", "Spare"), excluded: true, width: 1024, height: 500 }, { ...artboard("fg", "Graphic"), width: 1024, height: 500 }], "play-feature-graphic"));
    const saveGraphic = vi.fn(async () => ({ assetId: "k1", fileName: "f.png", checksum: "c" }));
    const { renders } = fakeRenders();
    const tools = createPreviewTools({ backend, renders, compileShader: () => undefined, saveToDownloads: vi.fn(), saveGraphic }).tools;
    const reauthorize = vi.fn(async () => undefined);
    const call = { name: "save_store_graphic", args: { projectId: "p1", target: "play-feature-graphic", locales: ["en-US", "de-DE"] }, connectionId: "c", userId: "u1", record: null, reauthorize } as const;
    expect(await tools.save_store_graphic!(call)).toMatchObject({ saved: ["en-US", "de-DE"] });
    expect((saveGraphic.mock.calls as unknown as [unknown, { target: string; locale: string; artboard: Artboard }][]).map(([, input]) => [input.target, input.locale, input.artboard.id])).toEqual([
      ["play-feature-graphic", "en-US", "fg"],
      ["play-feature-graphic", "de-DE", "fg"],
    ]);
    await expect(tools.save_store_graphic!({ ...call, args: { ...call.args, locales: ["fr-FR"] } })).rejects.toThrow("INVALID_INPUT:Add the listing language first");
  });

  it("saves store graphics only for the feature graphic and the Apple creatives", async () => {
    const { run, seed } = setup();
    seed(design([artboard("a1")]));
    expect(await failure(run("save_store_graphic", { projectId: "p1", target: "iphone-69-portrait", locales: ["en-US"], requestId: rid() }))).toBe(
      "INVALID_INPUT:Only play-feature-graphic and the Apple creatives are saved this way",
    );
  });
});
