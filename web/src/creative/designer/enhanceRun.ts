// One "AI Enhance" run for an artboard: the pictures it sends (the artboard itself, its app screens,
// where its texts sit), starting the job, waiting for it and putting the result on the artboard.
import type { BackendClient } from "../../backend/client";
import { urlOf, type UrlLookup } from "../layerKeys";
import type { Artboard, Element } from "../../shared/design/schema";
import type { EditorAsset } from "./panels/assetRules";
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
  /** Cuts a picture to its visible pixels; null when nothing is visible. */
  trim: (picture: Blob) => Promise<Blob | null>;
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

/** Where an image element shows the app: a screenshot as it is, or a 3D render's screen overlay to cut to its visible part. */
export type ImageScreen = (assetId: string) => { url: string; trim: boolean } | undefined;

export interface AppScreen {
  name: string;
  url: string;
  /** Cut away the transparent edges before sending. */
  trim: boolean;
}

/** The lookup of image screens over the project's assets. */
export function imageScreens(assets: readonly EditorAsset[]): ImageScreen {
  return (assetId) => {
    const asset = assets.find((a) => a.assetId === assetId);
    if (asset?.kind === "screenshot" && asset.url) return { url: asset.url, trim: false };
    if (asset?.kind === "render" && asset.screenOverlayUrl) return { url: asset.screenOverlayUrl, trim: true };
    return undefined;
  };
}

/** Up to four distinct app screens from the visible elements, in stacking order. */
export function appScreens(artboard: Artboard, urls: UrlLookup, imageScreen: ImageScreen): AppScreen[] {
  const found: AppScreen[] = [];
  for (const e of artboard.elements) {
    if (e.hidden || isComposite(e)) continue;
    const screen = screenOf(e, urls, imageScreen);
    if (screen && !found.some((f) => f.url === screen.url)) found.push({ name: e.name, ...screen });
    if (found.length === 4) break;
  }
  return found;
}

function screenOf(e: Element, urls: UrlLookup, imageScreen: ImageScreen): { url: string; trim: boolean } | undefined {
  const framed = e.type === "deviceFrame" ? e.screenshotAssetId : e.type === "scene3d" ? e.scene.screenshotAssetId : undefined;
  if (framed) {
    const url = urlOf(urls, framed);
    return url ? { url, trim: false } : undefined;
  }
  return e.type === "image" ? imageScreen(e.assetId) : undefined;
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

/** An app screen's picture; null when it cannot be loaded (logged) or a cut overlay shows nothing. */
async function loadScreen(screen: AppScreen, deps: Pick<EnhanceRunDeps, "load" | "trim" | "log">): Promise<Blob | null> {
  try {
    const picture = await deps.load(screen.url);
    return screen.trim ? await deps.trim(picture) : picture;
  } catch {
    deps.log?.(`Could not load the app screen for ${screen.name}`);
    return null;
  }
}

/** Runs AI Enhance for one artboard and answers the id of the layer it added. */
export async function runEnhance(artboard: Artboard, choices: EnhanceChoices, deps: EnhanceRunDeps, imageScreen: ImageScreen): Promise<string> {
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
  for (const screen of appScreens(artboard, deps.urls, imageScreen)) {
    const picture = await loadScreen(screen, deps);
    if (picture) appScreenIds.push(await send(picture));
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
