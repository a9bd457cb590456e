// "AI Enhance": the prompt presets and the device-swap text, the remembered prompts, the queue that
// runs two artboards at a time, and where a generated picture joins the artboard.
import { randomId, type IdMaker } from "../document";
import type { Artboard, DesignDocument, Element, ElementOf } from "../../shared/design/schema";
import { ARTBOARD_CHANGED } from "./aiImage";

export type TextMode = "editable-text" | "baked-text";

export const ENHANCE_PRESETS: readonly { label: string; text: string }[] = [
  { label: "Realistic scene", text: "Place the device in a photorealistic environment that suits the app, lit by soft daylight, with real materials, contact shadows under the device and a shallow depth of field. Keep the area behind the marketing text calm and uncluttered." },
  { label: "Studio gradient", text: "Replace the background with a smooth studio gradient in the app's own colours, a soft key light from the upper left, a gentle reflection under the device and a subtle vignette towards the edges." },
  { label: "Extend the app's world", text: "Continue the environment shown inside the app screen out into the background, slightly blurred and a little darker than the screen itself, so the device reads as a window into that world." },
  { label: "Premium dark", text: "Deep near-black background with a subtle coloured glow behind the device, crisp rim light along its edges, fine film grain and high-contrast, expensive-looking lighting." },
  { label: "Daylight desk", text: "Stand the device on a clean desk in soft natural daylight, with a few out-of-focus props around it, gentle directional shadows and warm, believable colour." },
  { label: "Bold colour block", text: "Flat, saturated colour-blocked background in the app's brand colours, hard-edged geometric shapes behind the device, one crisp shadow, and generous clean space around the marketing text." },
];

const SWAP_DEVICES = {
  iPhone: [
    "a modern iPhone: a narrow, even bezel, tightly rounded corners and a flat-sided metal frame",
    "a Dynamic Island (a black pill floating just below the top of the screen, inside the app's own content) and a thin home indicator bar centred at the bottom. There is no round punch-hole camera and no Android navigation bar.",
  ],
  "Android phone": [
    "a modern Android phone: a narrow, even bezel, rounded corners and a slightly squarer body",
    "a small round punch-hole camera centred at the very top of the screen, and a short gesture bar at the bottom. There is no Dynamic Island and no notch.",
  ],
  iPad: [
    "an iPad: a tablet with a noticeably wider body, an even bezel all the way round and gently rounded corners",
    "no Dynamic Island and no punch-hole (the camera is a small dot in the bezel, not in the screen) and a home indicator bar centred at the bottom.",
  ],
  "Android tablet": [
    "an Android tablet: a noticeably wider body, an even bezel all the way round and rounded corners",
    "no Dynamic Island and no notch (the camera sits in the bezel) and a short gesture bar at the bottom.",
  ],
} as const;
export type SwapDevice = keyof typeof SWAP_DEVICES;
export const SWAP_TO: readonly SwapDevice[] = ["iPhone", "Android phone", "iPad", "Android tablet"];

/** The "Swap device only" prompt: four paragraphs for the device chosen. */
export function swapDevicePrompt(device: SwapDevice): string {
  const [phrase, furniture] = SWAP_DEVICES[device];
  return [
    `Change only the device, which is now ${phrase}. Redraw its hardware and refit the app screen, undistorted, to the new screen's shape and corners.`,
    `Every marker of the old device goes. This device has ${furniture} Redraw the status bar in this platform's style. Leaving the old cutout, indicator or status bar is the most common mistake.`,
    "Everything else stays the same: the background, scene, lighting, materials, shadows, reflections, colours and grading, framing, crop and camera angle, and the device's position, scale and rotation. Nothing else is restyled, added or removed.",
    "Keep the device at the size it occupies. Where it now covers less, continue the background seamlessly; where it covers more, let it.",
  ].join("\n\n");
}

const RECENT_KEY = "talvoy:ai-enhance:recent-prompts";

/** The remembered prompts, newest first; unreadable content counts as none. */
export function recentPrompts(storage: Pick<Storage, "getItem"> | null = safeStorage()): string[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(RECENT_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((p): p is string => typeof p === "string").slice(0, 8) : [];
  } catch {
    return [];
  }
}

/** Puts a prompt first in the remembered list (at most 8, no duplicates); write failures are ignored. */
export function rememberPrompt(prompt: string, storage: Pick<Storage, "getItem" | "setItem"> | null = safeStorage()): void {
  const next = [prompt, ...recentPrompts(storage).filter((p) => p !== prompt)].slice(0, 8);
  try {
    storage?.setItem(RECENT_KEY, JSON.stringify(next));
  } catch {
    // A full or refused store only loses the list.
  }
}

function safeStorage(): Storage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

/** A remembered prompt as the "Recent" group lists it. */
export const recentLabel = (prompt: string) => {
  const flat = prompt.replace(/\s+/g, " ").trim();
  return flat.length > 70 ? `${flat.slice(0, 70)}…` : flat;
};

/** The prompt one artboard is sent: the common prompt and its own instruction, blank parts dropped. */
export const artboardPrompt = (common: string, instruction: string) => [common.trim(), instruction.trim()].filter(Boolean).join("\n\n");

/** Artboards that would run without any prompt (to highlight); empty when the run may start. */
export function rowsWithoutPrompt(common: string, instructions: readonly { id: string; instruction: string }[]): string[] {
  return common.trim() ? [] : instructions.filter((r) => !r.instruction.trim()).map((r) => r.id);
}

export type RowStatus = "queued" | "running" | "done" | "failed" | "cancelled";

/**
 * Runs the rows with two workers taking them in order. Once `stopped()` says so, rows not yet taken
 * are reported cancelled; rows already running finish.
 */
export async function runEnhanceQueue<T>(rows: readonly T[], work: (row: T) => Promise<void>, stopped: () => boolean, report: (row: T, status: RowStatus) => void): Promise<void> {
  rows.forEach((row) => report(row, "queued"));
  let next = 0;
  const worker = async () => {
    while (next < rows.length) {
      const row = rows[next++]!;
      if (stopped()) {
        report(row, "cancelled");
        continue;
      }
      report(row, "running");
      try {
        await work(row);
        report(row, "done");
      } catch {
        report(row, "failed");
      }
    }
  };
  await Promise.all([worker(), worker()]);
}

export const isComposite = (e: Element) => e.type === "image" && Boolean(e.aiComposite);

/**
 * Adds a generated picture as the artboard's AI layer: above the previous one when refining (taking
 * its box), else on top with baked text or just under the lowest text with editable text. Every
 * other AI layer is hidden; the artboard's revision goes up by one.
 */
export function insertComposite(
  artboard: Artboard,
  layer: { assetId: string; mode: TextMode; sourceRevision: number; protectedAppScreens: boolean; refine: boolean },
  createId: IdMaker = randomId,
): { artboard: Artboard; layerId: string } {
  const elements = artboard.elements.map((e) => (isComposite(e) ? { ...e, hidden: true } : e));
  const topComposite = elements.map(isComposite).lastIndexOf(true);
  const previous = layer.refine && topComposite >= 0 ? elements[topComposite]! : null;
  const added: ElementOf<"image"> = {
    id: createId(),
    name: "AI Enhance",
    type: "image",
    locked: false,
    hidden: false,
    assetId: layer.assetId,
    fit: "fill",
    cornerRadius: 0,
    aiComposite: { mode: layer.mode, sourceRevision: layer.sourceRevision, protectedAppScreens: layer.protectedAppScreens },
    transform: previous ? { ...previous.transform } : { x: 0, y: 0, width: artboard.width, height: artboard.height, rotation: 0, opacity: 1 },
  };
  const lowestText = elements.findIndex((e) => e.type === "richText");
  const at = previous ? topComposite + 1 : layer.mode === "editable-text" && lowestText >= 0 ? lowestText : elements.length;
  elements.splice(at, 0, added);
  return { artboard: { ...artboard, elements, revision: artboard.revision + 1 }, layerId: added.id };
}

export const CHANGED_DURING_UPLOAD = "This artboard changed during upload. The generated asset was kept, but was not added as a layer.";

export interface EnhanceResult {
  jobId: string;
  url: string;
  target: { artboardId: string; name: string; width: number; height: number; revision: number };
  textMode: TextMode;
  protectAppScreen: boolean;
  refine?: boolean;
}

export interface EnhanceApplyDeps {
  /** Loads the picture, checks its aspect and resamples it to exactly the artboard's size as PNG. */
  resample: (url: string, size: { width: number; height: number }) => Promise<Blob>;
  /** Uploads with a thumbnail and registers an image asset; answers its id. */
  store: (picture: Blob, fileName: string, size: { width: number; height: number }) => Promise<string>;
  /** The open design, or null once the designer closed. */
  document: () => DesignDocument | null;
  /** Commits the changed design as one undo step. */
  commit: (document: DesignDocument) => void;
  markApplied: (jobIds: string[]) => Promise<void>;
}

/** Puts a finished AI Enhance picture on its artboard, unless the artboard changed meanwhile. */
export async function applyEnhanceResult(result: EnhanceResult, deps: EnhanceApplyDeps, createId: IdMaker = randomId): Promise<string> {
  const { target } = result;
  const size = { width: target.width, height: target.height };
  const picture = await deps.resample(result.url, size);
  const current = () => deps.document()?.artboards.find((a) => a.id === target.artboardId && a.revision === target.revision);
  const refuse = async (message: string): Promise<never> => {
    await deps.markApplied([result.jobId]).catch(() => {});
    throw new Error(message);
  };
  if (!current()) return refuse(ARTBOARD_CHANGED);
  const assetId = await deps.store(picture, `${target.name}-ai-enhanced.png`, size);
  const doc = deps.document();
  const artboard = current();
  if (!doc || !artboard) return refuse(CHANGED_DURING_UPLOAD);
  const placed = insertComposite(
    artboard,
    { assetId, mode: result.textMode, sourceRevision: target.revision, protectedAppScreens: result.protectAppScreen, refine: Boolean(result.refine) },
    createId,
  );
  deps.commit({ ...doc, artboards: doc.artboards.map((a) => (a.id === artboard.id ? placed.artboard : a)) });
  await deps.markApplied([result.jobId]);
  return placed.layerId;
}

export const MAX_REFERENCES = 4;

/** Which of the offered files join the style references, and what to tell the user. */
export function referencesToAdd<F extends { type: string }>(files: readonly F[], attached: number): { add: F[]; message: string | null } {
  const pictures = files.filter((f) => f.type.startsWith("image/"));
  if (pictures.length === 0) return { add: [], message: "Only image files can be used as a reference." };
  const room = MAX_REFERENCES - attached;
  if (room <= 0) return { add: [], message: `Up to ${MAX_REFERENCES} references can be attached.` };
  if (pictures.length > room) return { add: pictures.slice(0, room), message: `Only the first ${room} were added.` };
  return { add: pictures, message: null };
}

export const PREVIEW_ZOOMS = [25, 50, 75, 100, 150, 200, 300, 400] as const;

/** The next zoom step in a direction; `null` is "fit", which steps as if it were 25 %. */
export function previewZoomStep(current: number | null, direction: 1 | -1): number {
  const at = current ?? PREVIEW_ZOOMS[0];
  const next = direction > 0 ? PREVIEW_ZOOMS.find((z) => z > at) : [...PREVIEW_ZOOMS].reverse().find((z) => z < at);
  return next ?? (direction > 0 ? PREVIEW_ZOOMS.at(-1)! : PREVIEW_ZOOMS[0]);
}
