import { z } from "zod";
import type { ApprovedFile } from "../native/types";

const item = z.string().min(2);

/** The brief the AI writers use; every brief an AI function answers must pass these rules. */
export const ProjectBriefSchema = z.object({
  summary: z.string().min(20).max(4000),
  audience: z.array(item).max(8),
  features: z.array(item).min(1).max(12),
  differentiators: z.array(item).max(8),
  tone: z.enum(["confident", "friendly", "playful", "premium", "technical"]),
  keywords: z.array(item).max(20),
});

export type ProjectBrief = z.infer<typeof ProjectBriefSchema>;
export type BriefTone = ProjectBrief["tone"];

export const UNUSABLE_BRIEF = "The AI answered with a brief Talvoy cannot use. Try again.";

/** The brief when it passes the rules; a failure with a plain sentence otherwise. */
export function checkedBrief(value: unknown): ProjectBrief {
  const parsed = ProjectBriefSchema.safeParse(value);
  if (!parsed.success) throw new Error(UNUSABLE_BRIEF);
  return parsed.data;
}

/** A stored brief, read leniently: lists and tone as far as they are usable. */
export function storedBrief(value: unknown): ProjectBrief | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const list = (x: unknown) => (Array.isArray(x) ? x.filter((s): s is string => typeof s === "string") : []);
  const tone = ProjectBriefSchema.shape.tone.safeParse(v.tone);
  return {
    summary: typeof v.summary === "string" ? v.summary : "",
    audience: list(v.audience),
    features: list(v.features),
    differentiators: list(v.differentiators),
    tone: tone.success ? tone.data : "confident",
    keywords: list(v.keywords),
  };
}

/** A brief made from a summary alone. */
export function plainBrief(summary: string): ProjectBrief {
  return { summary, audience: [], features: [], differentiators: [], tone: "confident", keywords: [] };
}

export interface NumberedFile extends ApprovedFile {
  part: number;
}

/** Each file keeps its own part number, or takes its position plus one. */
export function numberFiles(files: readonly ApprovedFile[]): NumberedFile[] {
  return files.map((f, i) => ({ ...f, part: typeof f.part === "number" ? f.part : i + 1 }));
}

export const BATCH_LIMIT = 450_000;

/** Files in order, cut where the compact JSON of a batch would pass the limit; a big file stands alone. */
export function batchFiles<T>(files: readonly T[], limit: number = BATCH_LIMIT): T[][] {
  const batches: T[][] = [];
  let current: T[] = [];
  let length = 0;
  for (const file of files) {
    const size = JSON.stringify(file).length;
    if (current.length > 0 && length + size > limit) {
      batches.push(current);
      current = [];
      length = 0;
    }
    current.push(file);
    length += size;
  }
  if (current.length > 0) batches.push(current);
  return batches;
}

export interface BriefAnalysisDeps {
  readFiles(paths: string[]): Promise<ApprovedFile[]>;
  analyze(args: Record<string, unknown>): Promise<unknown>;
  compose(args: Record<string, unknown>): Promise<unknown>;
}

export interface BriefAnalysisInput {
  workspaceId: string;
  projectName: string;
  manualContext?: string;
  paths: string[];
}

/** Reads and batches the files, analyses each batch, then composes the final brief. */
export async function analyzeBrief(input: BriefAnalysisInput, deps: BriefAnalysisDeps): Promise<ProjectBrief> {
  const files = input.paths.length > 0 ? numberFiles(await deps.readFiles(input.paths)) : [];
  const manual = input.manualContext ? { manualContext: input.manualContext } : {};
  const head = { workspaceId: input.workspaceId, projectName: input.projectName, ...manual };
  const partials: ProjectBrief[] = [];
  const batches = batchFiles(files);
  for (const [i, batch] of batches.entries()) {
    partials.push(checkedBrief(await deps.analyze({ ...head, batch: i + 1, files: batch })));
  }
  return checkedBrief(await deps.compose({ ...head, partials }));
}
