import { describe, expect, it, vi } from "vitest";
import { BATCH_LIMIT, ProjectBriefSchema, UNUSABLE_BRIEF, analyzeBrief, batchFiles, numberFiles } from "./brief";

const good = {
  summary: "A garden planner for busy people.",
  audience: ["gardeners"],
  features: ["reminders"],
  differentiators: [],
  tone: "friendly",
  keywords: ["garden"],
};

describe("brief rules", () => {
  it.each([
    ["a good brief", good, true],
    ["summary of 19 characters", { ...good, summary: "x".repeat(19) }, false],
    ["summary of 4,001 characters", { ...good, summary: "x".repeat(4001) }, false],
    ["no features", { ...good, features: [] }, false],
    ["13 features", { ...good, features: Array(13).fill("ok") }, false],
    ["an item of 1 character", { ...good, keywords: ["x"] }, false],
    ["9 audiences", { ...good, audience: Array(9).fill("ok") }, false],
    ["21 keywords", { ...good, keywords: Array(21).fill("ok") }, false],
    ["unknown tone", { ...good, tone: "grumpy" }, false],
    ["missing list", { ...good, differentiators: undefined }, false],
  ])("%s", (_label, brief, valid) => expect(ProjectBriefSchema.safeParse(brief).success).toBe(valid));
});

describe("analysis", () => {
  it("numbers files by part or position and batches their compact JSON at the limit", () => {
    const numbered = numberFiles([
      { path: "a", content: "x" },
      { path: "b", content: "y", part: 7 },
    ]);
    expect(numbered.map((f) => f.part)).toEqual([1, 7]);
    const size = (n: number) => ({ path: "f", content: "x".repeat(n), part: 1 });
    const overhead = JSON.stringify(size(0)).length;
    const half = size(BATCH_LIMIT / 2 - overhead);
    expect(batchFiles([half, half, half]).map((b) => b.length)).toEqual([2, 1]);
    expect(batchFiles([size(BATCH_LIMIT + 5), half]).map((b) => b.length)).toEqual([1, 1]);
    expect(batchFiles([])).toEqual([]);
  });

  it("analyses each batch numbered from 1, then composes, checking every answer", async () => {
    const big = "x".repeat(300_000);
    const analyze = vi.fn(async () => good);
    const compose = vi.fn(async () => good);
    const brief = await analyzeBrief(
      { workspaceId: "w", projectName: "Garden", manualContext: "notes", paths: ["a", "b"] },
      { readFiles: async () => [{ path: "a", content: big }, { path: "b", content: big }], analyze, compose },
    );
    expect(brief.tone).toBe("friendly");
    expect(analyze.mock.calls.map((c) => (c as unknown as [{ batch: number; files: { part: number }[] }])[0]).map((a) => [a.batch, a.files.map((f) => f.part)])).toEqual([
      [1, [1]],
      [2, [2]],
    ]);
    expect(compose).toHaveBeenCalledWith({ workspaceId: "w", projectName: "Garden", manualContext: "notes", partials: [good, good] });
  });

  it("refuses an answer that breaks the rules", async () => {
    const deps = { readFiles: async () => [], analyze: async () => good, compose: async () => ({ ...good, features: [] }) };
    await expect(analyzeBrief({ workspaceId: "w", projectName: "G", paths: [] }, deps)).rejects.toThrow(UNUSABLE_BRIEF);
  });
});
