// One "AI Enhance" run for an artboard: the pictures it sends (the artboard itself, its app screens,
// where its texts sit), starting the job, waiting for it and putting the result on the artboard.
import type { BackendClient } from "../../backend/client";
import { urlOf, type UrlLookup } from "../layerKeys";
import type { Artboard, Element } from "../schema";
import { outputSize } from "./aiImage";
import { applyEnhanceResult, isComposite, type EnhanceApplyDeps, type TextMode } from "./aiEnhance";

export const RUN_GONE = "This AI Enhance run is no longer available. Please try again.";
export const RUN_FAILED = "AI Enhance failed. Please try again.";
export const EDITOR_CLOSED = "The editor was closed. The result is added when you open it again.";

export interface DevicePlacement {
  repositionDevices: boolean;
  deviceScale: string;
  deviceProjection: string;
  deviceAngle: string;
  devicePosition: string;
  deviceOffset: string;
}

/** Devices stay where they are: every placement choice is sent as "auto". */
export const DEVICES_STAY: DevicePlacement = { repositionDevices: false, deviceScale: "auto", deviceProjection: "auto", deviceAngle: "auto", devicePosition: "auto", deviceOffset: "auto" };

export interface EnhanceChoices {
  prompt: string;
  textMode: TextMode;
  protectAppScreen: boolean;
  placement: DevicePlacement;
  /** Style pictures (PNG), sent as they are. */
  styleReferences: readonly Blob[];
  /** A refinement of an earlier result: its picture and the prompts of every earlier round. */
  refine?: { previousUrl: string; previousPrompt: string };
}

export interface EnhanceRunDeps {
  backend: BackendClient;
  projectId: string;
  urls: UrlLookup;
  /** Renders an artboard at a size as PNG. */
  render: (artboard: Artboard, size: { width: number; height: number }) => Promise<Blob>;
  /** Draws the text guide over a blueprint. */
  drawGuide: (blueprint: Blob, boxes: GuideBox[], size: { width: number; height: number }) => Promise<Blob>;
  /** Loads a picture by address (app screens, the previous result). */
  load: (url: string) => Promise<Blob>;
  /** Sends a picture to an AI upload address and answers its id. */
  upload: (address: string, picture: Blob) => Promise<string>;
  /** The designer is still open to take the result. */
  isOpen: () => boolean;
  apply: EnhanceApplyDeps;
  /** Learns the job id as soon as it exists (so the unapplied-jobs list leaves it to this run). */
  onJob?: (jobId: string) => void;
  log?: (message: string) => void;
}

/** The artboard as the generator sees it: no hidden elements and, with editable text, no texts. */
export function blueprintArtboard(artboard: Artboard, mode: TextMode): Artboard {
  return { ...artboard, elements: artboard.elements.filter((e) => !e.hidden && !(mode === "editable-text" && e.type === "richText")) };
}

/** Up to four distinct app-screen addresses from the visible elements, in stacking order. */
export function appScreens(artboard: Artboard, urls: UrlLookup, isScreenshot: (assetId: string) => boolean): { name: string; url: string }[] {
  const found: { name: string; url: string }[] = [];
  for (const e of artboard.elements) {
    if (e.hidden || isComposite(e)) continue;
    const assetId = screenAsset(e, isScreenshot);
    const url = urlOf(urls, assetId);
    if (url && !found.some((f) => f.url === url)) found.push({ name: e.name, url });
    if (found.length === 4) break;
  }
  return found;
}

function screenAsset(e: Element, isScreenshot: (assetId: string) => boolean): string | undefined {
  if (e.type === "deviceFrame") return e.screenshotAssetId;
  if (e.type === "scene3d") return e.scene.screenshotAssetId;
  if (e.type === "image" && isScreenshot(e.assetId)) return e.assetId;
  return undefined;
}

export interface GuideBox {
  cx: number;
  cy: number;
  width: number;
  height: number;
  rotation: number;
}

/** Every visible text's box, scaled from the artboard to the output size. */
export function textGuideBoxes(artboard: Artboard, size: { width: number; height: number }): GuideBox[] {
  const sx = size.width / artboard.width;
  const sy = size.height / artboard.height;
  return artboard.elements
    .filter((e) => e.type === "richText" && !e.hidden)
    .map(({ transform: t }) => ({ cx: (t.x + t.width / 2) * sx, cy: (t.y + t.height / 2) * sy, width: t.width * sx, height: t.height * sy, rotation: t.rotation }));
}

/** The text guide's drawing: boxes tinted magenta with a dashed outline, lines scaled to the output. */
export async function drawTextGuide(blueprint: Blob, boxes: GuideBox[], size: { width: number; height: number }): Promise<Blob> {
  const canvas = Object.assign(document.createElement("canvas"), size);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("Could not prepare the image");
  ctx.drawImage(await createImageBitmap(blueprint), 0, 0, size.width, size.height);
  const scale = size.width / 1000;
  ctx.fillStyle = "rgba(255, 0, 255, 0.12)";
  ctx.strokeStyle = "#ff00ff";
  ctx.lineWidth = 6 * scale;
  ctx.setLineDash([24 * scale, 16 * scale]);
  for (const box of boxes) {
    ctx.save();
    ctx.translate(box.cx, box.cy);
    ctx.rotate((box.rotation * Math.PI) / 180);
    ctx.fillRect(-box.width / 2, -box.height / 2, box.width, box.height);
    ctx.strokeRect(-box.width / 2, -box.height / 2, box.width, box.height);
    ctx.restore();
  }
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error("Could not prepare the image"))), "image/png"));
}

/** Waits for a job's answer: its picture's address, or the failure as an error. */
export function waitForEnhanceJob(backend: BackendClient, jobId: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let stop: (() => void) | null = null;
    let settled = false;
    const finish = (outcome: () => void) => {
      if (settled) return;
      settled = true;
      outcome();
      // The watch may answer before it has returned its stop function.
      queueMicrotask(() => stop?.());
    };
    stop = backend.watch<{ status: string; url?: string; error?: string } | null>(
      "ai/screenshots:enhanceJob",
      { jobId },
      (job) => {
        if (job === undefined) return;
        if (job === null) finish(() => reject(new Error(RUN_GONE)));
        else if (job.status === "failed") finish(() => reject(new Error(job.error || RUN_FAILED)));
        else if (job.status === "complete" && job.url) finish(() => resolve(job.url!));
      },
      (error) => finish(() => reject(error instanceof Error ? error : new Error(RUN_FAILED))),
    );
    if (settled) stop();
  });
}

/** Runs AI Enhance for one artboard and answers the id of the layer it added. */
export async function runEnhance(artboard: Artboard, choices: EnhanceChoices, deps: EnhanceRunDeps, isScreenshot: (assetId: string) => boolean): Promise<string> {
  const revision = artboard.revision;
  const size = outputSize(artboard.width, artboard.height);
  const out = { width: size.width, height: size.height };
  const address = () => deps.backend.mutation<string>("ai/uploads:createAiUploadUrl", { projectId: deps.projectId });
  const send = async (picture: Blob) => deps.upload(await address(), picture);

  let blueprintId: string | undefined;
  let textGuideId: string | undefined;
  if (!choices.refine) {
    const blueprint = await deps.render(blueprintArtboard(artboard, choices.textMode), out);
    blueprintId = await send(blueprint);
    if (choices.textMode === "editable-text") textGuideId = await send(await deps.drawGuide(blueprint, textGuideBoxes(artboard, out), out));
  }
  const previousImageId = choices.refine ? await send(await deps.load(choices.refine.previousUrl)) : undefined;
  const appScreenIds: string[] = [];
  for (const screen of appScreens(artboard, deps.urls, isScreenshot)) {
    let picture: Blob;
    try {
      picture = await deps.load(screen.url);
    } catch {
      deps.log?.(`Could not load the app screen for ${screen.name}`);
      continue;
    }
    appScreenIds.push(await send(picture));
  }
  const styleReferenceIds: string[] = [];
  for (const reference of choices.styleReferences) styleReferenceIds.push(await send(reference));

  const target = { artboardId: artboard.id, name: artboard.name, width: artboard.width, height: artboard.height, revision };
  const jobId = await deps.backend.mutation<string>("ai/screenshots:startEnhance", {
    projectId: deps.projectId,
    target,
    request: {
      userPrompt: choices.prompt,
      ...(blueprintId ? { blueprintId } : {}),
      ...(choices.refine ? { previousImageId, previousPrompt: choices.refine.previousPrompt } : {}),
      appScreenIds,
      ...(styleReferenceIds.length > 0 ? { styleReferenceIds } : {}),
      ...(textGuideId ? { textGuideId } : {}),
      protectAppScreen: choices.protectAppScreen,
      chromaBackground: artboard.background.kind === "ai-chroma",
      ...choices.placement,
      textMode: choices.textMode,
      size: size.text,
    },
  });
  deps.onJob?.(jobId);
  const url = await waitForEnhanceJob(deps.backend, jobId);
  if (!deps.isOpen()) throw new Error(EDITOR_CLOSED);
  return applyEnhanceResult({ jobId, url, target, textMode: choices.textMode, protectAppScreen: choices.protectAppScreen, refine: Boolean(choices.refine) }, deps.apply);
}
