// "Edit with AI": the image-edit jobs of one target, the request that starts one, and saving the
// result as a project asset the size of its source.
import type { BackendClient } from "../../backend/client";
import { storageFunctions } from "../../shared/stores/storeBackend";
import { uploadAiImage } from "../../uploads/aiUploads";
import { storedFileFields, uploadToStorage } from "../../uploads/r2Uploads";
import { DEVICE_FRAMES } from "../frames";
import { checkGeneratedAspect, outputSize } from "./aiImage";
import type { AssetTab, EditorAsset } from "./panels/assetRules";

export const EDIT_FAILED = "AI could not edit the image. Please try again.";
export const DESCRIBE_CHANGE = "Describe the change you want.";
export const BANNER_PROMPT = "Design a great feature graphic for this app.";

export const BANNER_PRESETS: readonly { label: string; text: string }[] = [
  { label: "Bold", text: "Bold and eye-catching, with strong contrast, using the app's own colours." },
  { label: "Minimal", text: "Clean and minimal, with lots of space and a soft background in the app's colours." },
  { label: "Dark", text: "Dark and premium, with a deep background and a subtle glow in the app's accent colour." },
  { label: "Playful", text: "Playful, with friendly illustrated shapes that match the style of the app logo." },
  { label: "With phone", text: "Add a modern phone on the right side, slightly tilted, showing the app screen from the screenshot." },
  { label: "Scene", text: "A scene or illustration that shows what the app is for, in the style and colours of the app logo." },
];

export interface ImageJob {
  id: string;
  kind: string;
  target: string;
  status: string;
  outputs?: { url: string }[];
  error?: string;
  seen?: boolean;
  applied?: boolean;
  createdAt?: number;
}

export interface EditJobs {
  /** The first output of the latest completed job. */
  result: string | null;
  running: boolean;
  /** Failed jobs to report once and mark applied. */
  failed: { ids: string[]; error: string } | null;
  unseen: string[];
  /** Every open job of the target, marked applied when the result is saved or discarded. */
  open: string[];
}

/** What the open image-edit jobs of a target amount to, in the order the backend lists them. */
export function editJobs(jobs: readonly ImageJob[], target: string): EditJobs {
  const mine = jobs.filter((j) => j.kind === "image_edit" && j.target === target && !j.applied);
  const completed = mine.filter((j) => j.status === "complete" && j.outputs?.[0]?.url);
  const failed = mine.filter((j) => j.status === "failed");
  return {
    result: completed.at(-1)?.outputs?.[0]?.url ?? null,
    running: mine.some((j) => j.status !== "complete" && j.status !== "failed"),
    failed: failed.length > 0 ? { ids: failed.map((j) => j.id), error: failed.at(-1)!.error || EDIT_FAILED } : null,
    unseen: mine.filter((j) => (j.status === "complete" || j.status === "failed") && !j.seen).map((j) => j.id),
    open: mine.map((j) => j.id),
  };
}

/** The prompt sent: the trimmed text, else the banner's own for a first banner design. */
export function editPrompt(text: string, banner: boolean, hasResult: boolean): string {
  const trimmed = text.trim();
  if (trimmed) return trimmed;
  if (banner && !hasResult) return BANNER_PROMPT;
  throw new Error(DESCRIBE_CHANGE);
}

export const editedFileName = (source: string) => `${source.replace(/\.[^./]{1,8}$/, "") || source}-ai.png`;

export interface EditRequest {
  projectId: string;
  target: string;
  /** What is edited: the current result or the source, at most 2048 px. */
  picture: Blob;
  size: { width: number; height: number };
  reference?: Blob;
  banner?: { tagline?: string; screenshot?: Blob };
  prompt: string;
}

/** Sends the pictures as AI uploads and starts the edit job. */
export async function startImageEdit(backend: BackendClient, request: EditRequest, upload: (url: string, image: Blob) => Promise<string> = uploadAiImage): Promise<void> {
  const send = async (picture: Blob) => upload(await backend.mutation<string>("ai/uploads:createAiUploadUrl", { projectId: request.projectId }), picture);
  const sourceId = await send(request.picture);
  const referenceId = request.reference ? await send(request.reference) : undefined;
  const screenshotId = request.banner?.screenshot ? await send(request.banner.screenshot) : undefined;
  const tagline = request.banner?.tagline?.trim();
  await backend.mutation("ai/imageJobs:startImageEdit", {
    projectId: request.projectId,
    sourceId,
    target: request.target,
    ...(referenceId ? { referenceId } : {}),
    ...(request.banner ? { featureGraphic: { ...(tagline ? { tagline } : {}), ...(screenshotId ? { screenshotId } : {}) } } : {}),
    prompt: request.prompt,
    size: outputSize(request.size.width, request.size.height).text,
  });
}

/** A picture as a PNG of at most `side` pixels on its longer side. */
export async function pngAtMost(picture: Blob | string, side: number): Promise<Blob> {
  const bitmap = await loadPicture(picture);
  const scale = Math.min(1, side / Math.max(bitmap.width, bitmap.height));
  return drawPng(bitmap, Math.max(1, Math.round(bitmap.width * scale)), Math.max(1, Math.round(bitmap.height * scale)));
}

async function loadPicture(picture: Blob | string): Promise<ImageBitmap> {
  try {
    const blob = typeof picture === "string" ? await (await fetch(picture)).blob() : picture;
    return await createImageBitmap(blob);
  } catch {
    throw new Error("Could not read the image");
  }
}

async function drawPng(bitmap: ImageBitmap, width: number, height: number): Promise<Blob> {
  const canvas = Object.assign(document.createElement("canvas"), { width, height });
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("Could not prepare the image");
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(bitmap, 0, 0, width, height);
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error("Could not prepare the image"))), "image/png"));
}

/** A generated picture checked against the artboard's aspect and resampled to exactly its size. */
export async function resampleGenerated(url: string, size: { width: number; height: number }): Promise<Blob> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await loadPicture(url);
  } catch {
    throw new Error("Could not read the generated image");
  }
  checkGeneratedAspect(bitmap, size);
  return drawPng(bitmap, size.width, size.height);
}

/** Uploads a generated PNG with a thumbnail and registers it as an image asset of its size. */
export async function storeGenerated(backend: BackendClient, projectId: string, body: Blob, fileName: string, size: { width: number; height: number }): Promise<string> {
  const stored = await uploadToStorage(storageFunctions(backend), { projectId, fileName, mimeType: "image/png", body, optimize: false, thumbnail: true });
  return backend.mutation<string>("assets:register", {
    projectId,
    kind: "image",
    ...storedFileFields(stored),
    width: size.width,
    height: size.height,
  });
}

export interface EditedSource {
  width: number;
  height: number;
  fileName: string;
  kind: string;
}

/** Resamples the result to the source's size, stores it like the source with a thumbnail and answers the new asset id. */
export async function saveEditedImage(backend: BackendClient, projectId: string, result: string, source: EditedSource, screenshots: number): Promise<string> {
  const bitmap = await loadPicture(result);
  checkGeneratedAspect(bitmap, source);
  const body = await drawPng(bitmap, source.width, source.height);
  const stored = await uploadToStorage(storageFunctions(backend), { projectId, fileName: editedFileName(source.fileName), mimeType: "image/png", body, optimize: false, thumbnail: true });
  return backend.mutation<string>("assets:register", {
    projectId,
    kind: source.kind,
    ...storedFileFields(stored),
    width: source.width,
    height: source.height,
    ...(source.kind === "screenshot" ? { order: screenshots } : {}),
  });
}

export type ReferenceSource = "Mockups" | "Screenshots" | "Images" | "Renders";
export interface ReferencePicture {
  name: string;
  url: string;
}

const SOURCE_KIND: Record<Exclude<ReferenceSource, "Mockups">, AssetTab> = { Screenshots: "screenshot", Images: "image", Renders: "render" };

/** The pictures "From assets" offers as a reference: the device mockups and the project's usable assets. */
export function referencePictures(source: ReferenceSource, assets: readonly EditorAsset[]): ReferencePicture[] {
  if (source === "Mockups") return DEVICE_FRAMES.map((f) => ({ name: f.name.replace(/ portrait$/, ""), url: f.assetUrl }));
  return assets
    .filter((a) => a.kind === SOURCE_KIND[source] && a.url && !a.missing && !a.logo)
    .map((a) => ({ name: a.fileName || "Untitled image", url: a.url! }));
}
