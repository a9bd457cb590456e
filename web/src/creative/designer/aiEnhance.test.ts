import { describe, expect, it } from "vitest";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { ARTBOARD_CHANGED } from "./aiImage";
import { applyEnhanceResult, artboardPrompt, CHANGED_DURING_UPLOAD, insertComposite, previewZoomStep, recentLabel, recentPrompts, referencesToAdd, rememberPrompt, rowsWithoutPrompt, runEnhanceQueue, swapDevicePrompt, type RowStatus } from "./aiEnhance";

const memory = (initial?: string) => {
  const data = new Map<string, string>(initial === undefined ? [] : [["talvoy:ai-enhance:recent-prompts", initial]]);
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
};

describe("AI Enhance prompts", () => {
  it("remembers eight prompts, newest first and without duplicates, and reads bad content as none", () => {
    const store = memory();
    for (let i = 1; i <= 9; i++) rememberPrompt(`p${i}`, store);
    rememberPrompt("p5", store);
    expect(recentPrompts(store)).toEqual(["p5", "p9", "p8", "p7", "p6", "p4", "p3", "p2"]);
    expect(recentPrompts(memory("{not json"))).toEqual([]);
    expect(recentPrompts(memory('{"a":1}'))).toEqual([]);
    const full = { getItem: () => null, setItem: () => { throw new Error("QuotaExceededError"); } };
    expect(() => rememberPrompt("kept", full)).not.toThrow();
  });

  it("labels, joins and checks prompts", () => {
    expect(recentLabel("  deeper\n\n shadows  ")).toBe("deeper shadows");
    expect(recentLabel("x".repeat(80))).toBe(`${"x".repeat(70)}…`);
    expect(artboardPrompt(" Studio light ", "")).toBe("Studio light");
    expect(artboardPrompt("Studio light", " bluer ")).toBe("Studio light\n\nbluer");
    expect(rowsWithoutPrompt("  ", [{ id: "a", instruction: "" }, { id: "b", instruction: "night sky" }])).toEqual(["a"]);
    expect(rowsWithoutPrompt("Studio", [{ id: "a", instruction: "" }])).toEqual([]);
  });

  it("writes the device swap as four paragraphs naming the new device's furniture", () => {
    const text = swapDevicePrompt("Android phone");
    expect(text.split("\n\n")).toHaveLength(4);
    expect(text).toContain("a modern Android phone: a narrow, even bezel, rounded corners and a slightly squarer body");
    expect(text).toContain("punch-hole camera centred at the very top");
  });
});

describe("the enhance queue", () => {
  it("runs two rows at a time in order and cancels the rows not taken after Stop", async () => {
    const statuses = new Map<string, RowStatus>();
    const started: string[] = [];
    const waiting: (() => void)[] = [];
    let stop = false;
    const run = runEnhanceQueue(["a", "b", "c", "d"], (row) => new Promise<void>((resolve, reject) => {
      started.push(row);
      waiting.push(row === "b" ? () => reject(new Error("failed")) : resolve);
    }), () => stop, (row, status) => statuses.set(row, status));
    await Promise.resolve();
    expect(started).toEqual(["a", "b"]);
    expect(statuses.get("c")).toBe("queued");
    stop = true;
    waiting.splice(0).forEach((finish) => finish());
    await run;
    expect(started).toEqual(["a", "b"]);
    expect(Object.fromEntries(statuses)).toEqual({ a: "done", b: "failed", c: "cancelled", d: "cancelled" });
  });
});

describe("the AI layer", () => {
  const el = (id: string, type: string, extra: object = {}) => ({ id, name: id, type, locked: false, hidden: false, transform: { x: 0, y: 0, width: 10, height: 10, rotation: 0, opacity: 1 }, ...extra }) as unknown as Element;
  const old = el("old", "image", { aiComposite: { mode: "baked-text", sourceRevision: 1, protectedAppScreens: true }, transform: { x: 5, y: 6, width: 70, height: 80, rotation: 0, opacity: 1 } });
  const board = { id: "b", name: "One", width: 1290, height: 2796, background: { kind: "solid", color: "#fff" }, elements: [el("bg", "shape"), old, el("device", "deviceFrame"), el("title", "richText"), el("sub", "richText")], revision: 4 } as unknown as Artboard;
  const layer = { assetId: "gen", sourceRevision: 4, protectedAppScreens: true };

  it.each([
    ["editable text: under the lowest text", { mode: "editable-text", refine: false }, ["bg", "old", "device", "new", "title", "sub"], { x: 0, y: 0, width: 1290, height: 2796 }],
    ["baked text: on top", { mode: "baked-text", refine: false }, ["bg", "old", "device", "title", "sub", "new"], { x: 0, y: 0, width: 1290, height: 2796 }],
    ["a refinement: above the previous layer, in its box", { mode: "editable-text", refine: true }, ["bg", "old", "new", "device", "title", "sub"], { x: 5, y: 6, width: 70, height: 80 }],
  ] as const)("%s", (_, how, order, box) => {
    const { artboard } = insertComposite(board, { ...layer, ...how }, () => "new");
    expect(artboard.elements.map((e) => e.id)).toEqual(order);
    const added = artboard.elements.find((e) => e.id === "new")!;
    expect(added).toMatchObject({ name: "AI Enhance", fit: "fill", hidden: false, transform: box, aiComposite: { mode: how.mode, sourceRevision: 4, protectedAppScreens: true } });
    expect(artboard.elements.find((e) => e.id === "old")!.hidden).toBe(true);
    expect(artboard.revision).toBe(5);
  });
});

describe("applying an AI Enhance result", () => {
  const result = { jobId: "job1", url: "https://x/gen.png", target: { artboardId: "b", name: "Home", width: 1290, height: 2796, revision: 3 }, textMode: "baked-text" as const, protectAppScreen: true };
  const design = (revision: number) => ({ artboards: [{ id: "b", name: "Home", width: 1290, height: 2796, elements: [], revision }] }) as unknown as DesignDocument;
  const setup = (during?: (open: { doc: DesignDocument | null }) => void, revision = 3) => {
    const open: { doc: DesignDocument | null } = { doc: design(revision) };
    const calls: string[] = [];
    const deps = {
      resample: async () => new Blob(["png"]),
      store: async (_: Blob, fileName: string) => {
        calls.push(`store ${fileName}`);
        during?.(open);
        return "asset9";
      },
      document: () => open.doc,
      commit: (doc: DesignDocument) => void (open.doc = doc),
      markApplied: async (ids: string[]) => void calls.push(`applied ${ids.join()}`),
    };
    return { open, calls, deps };
  };

  it("stores the picture and adds it as the artboard's AI layer", async () => {
    const { open, calls, deps } = setup();
    expect(await applyEnhanceResult(result, deps, () => "layer1")).toBe("layer1");
    expect(calls).toEqual(["store Home-ai-enhanced.png", "applied job1"]);
    expect(open.doc!.artboards[0]).toMatchObject({ revision: 4, elements: [{ id: "layer1", assetId: "asset9", aiComposite: { mode: "baked-text", sourceRevision: 3 } }] });
  });

  it.each([
    ["an edit during generation", undefined, 4, ARTBOARD_CHANGED, ["applied job1"]],
    ["an edit during the upload", (open: { doc: DesignDocument | null }) => (open.doc = design(4)), 3, CHANGED_DURING_UPLOAD, ["store Home-ai-enhanced.png", "applied job1"]],
    ["the designer closing during the upload", (open: { doc: DesignDocument | null }) => (open.doc = null), 3, CHANGED_DURING_UPLOAD, ["store Home-ai-enhanced.png", "applied job1"]],
  ])("refuses a result after %s and marks it applied", async (_, during, revision, message, expected) => {
    const { open, calls, deps } = setup(during, revision);
    await expect(applyEnhanceResult(result, deps)).rejects.toThrow(message);
    expect(calls).toEqual(expected);
    expect(open.doc?.artboards[0]!.elements ?? []).toEqual([]);
  });
});

describe("style references", () => {
  const file = (type: string) => ({ type });
  it.each([
    [[file("text/plain")], 0, 0, "Only image files can be used as a reference."],
    [[file("image/png")], 4, 0, "Up to 4 references can be attached."],
    [[file("image/png"), file("text/plain"), file("image/jpeg"), file("image/webp")], 2, 2, "Only the first 2 were added."],
    [[file("image/png"), file("image/jpeg")], 2, 2, null],
  ])("offers %j with %i attached: adds %i", (files, attached, added, message) => {
    const result = referencesToAdd(files, attached);
    expect(result.add).toHaveLength(added);
    expect(result.add.every((f) => f.type.startsWith("image/"))).toBe(true);
    expect(result.message).toBe(message);
  });
});

describe("the preview's zoom steps", () => {
  it.each([
    [null, 1, 50],
    [null, -1, 25],
    [100, 1, 150],
    [100, -1, 75],
    [400, 1, 400],
    [120, -1, 100],
  ] as const)("from %s by %i goes to %i %%", (from, direction, to) => {
    expect(previewZoomStep(from, direction)).toBe(to);
  });
});
