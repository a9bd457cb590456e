// The creative video document (a store video made of scenes), its checks and lookups.
import { z } from "zod";

const hexColor = z.string().regex(/^#[0-9a-fA-F]{6}$/);
const evenSize = z.number().int().min(320).max(6000).refine((n) => n % 2 === 0, "Must be even");
const languageText = z.record(z.string(), z.string().max(500));

export const sceneStyle = z.object({
  layout: z.enum(["full", "device", "split", "card"]),
  background: hexColor,
  backgroundEnd: hexColor.optional(),
  color: hexColor,
  fontSize: z.number().min(2).max(12),
  textPosition: z.enum(["top", "center", "bottom"]),
  textAnimation: z.enum(["none", "fade", "rise"]),
  fit: z.enum(["contain", "cover"]),
  x: z.number().min(-1).max(1),
  y: z.number().min(-1).max(1),
  scale: z.number().min(0.5).max(2),
  frame: z.string().max(100),
});
export type SceneStyle = z.infer<typeof sceneStyle>;

export const DEFAULT_SCENE_STYLE: SceneStyle = {
  layout: "device",
  background: "#111827",
  color: "#ffffff",
  fontSize: 5,
  textPosition: "top",
  textAnimation: "fade",
  fit: "contain",
  x: 0,
  y: 0,
  scale: 1,
  frame: "builtin:iphone-frame",
};

export const videoScene = z.object({
  id: z.string().min(1),
  assetId: z.string(),
  localizedAssetIds: z.record(z.string(), z.string().min(1)).optional(),
  kind: z.enum(["image", "video", "card", "design"]),
  design: z.object({ target: z.string().min(1).max(200), artboardId: z.string().min(1).max(200) }).optional(),
  duration: z.number().min(0.5).max(60),
  trimStart: z.number().min(0).default(0),
  motion: z.enum(["none", "zoom", "pan"]).default("none"),
  transition: z.enum(["cut", "fade", "slide"]).default("fade"),
  text: languageText.default({}),
  subtitle: languageText.optional(),
  logoAssetId: z.string().min(1).optional(),
  style: sceneStyle.optional(),
  volume: z.number().min(0).max(1).default(0),
});
export type VideoScene = z.infer<typeof videoScene>;

export const videoMusic = z.object({
  assetId: z.string().min(1),
  volume: z.number().min(0).max(1),
  fadeIn: z.number().min(0).max(5),
  fadeOut: z.number().min(0).max(5),
});

export const creativeVideoDocument = z.object({
  schemaVersion: z.union([z.literal(1), z.literal(2)]),
  store: z.enum(["apple", "play", "ads"]).optional(),
  purpose: z.enum(["header", "search", "preview"]),
  width: evenSize,
  height: evenSize,
  fps: z.literal(30),
  posterTime: z.number().min(0),
  scenes: z.array(videoScene).min(1).max(30),
  music: videoMusic.nullable().default(null),
});
export type CreativeVideoDocument = z.infer<typeof creativeVideoDocument>;
export type VideoPurpose = CreativeVideoDocument["purpose"];

export function videoLength(doc: Pick<CreativeVideoDocument, "scenes">): number {
  return doc.scenes.reduce((sum, s) => sum + s.duration, 0);
}

const hasMedia = (scene: VideoScene) =>
  scene.assetId !== "" || Object.keys(scene.localizedAssetIds ?? {}).length > 0;

/** The rule messages a document breaks, after its fields passed the schema. */
export function creativeVideoProblems(doc: CreativeVideoDocument): string[] {
  const problems: string[] = [];
  const store = doc.store ?? "apple";
  if (store === "play" && doc.purpose !== "preview") problems.push("Google Play videos use the promo video placement");
  const limit = store === "ads" && doc.schemaVersion === 2 ? 60 : 30;
  const length = videoLength(doc);
  if (length > limit) problems.push(`Video must not exceed ${limit} seconds`);
  const newFeatures =
    store === "ads" ||
    doc.scenes.some((s) => s.style || s.subtitle || s.logoAssetId || s.kind === "card" || s.kind === "design");
  if (doc.schemaVersion === 1 && newFeatures) problems.push("New video features require version 2");
  for (const scene of doc.scenes) {
    if (scene.kind === "design") {
      if (!scene.design || hasMedia(scene)) problems.push("A design scene names its design, not media");
      continue;
    }
    if (scene.design) problems.push("Only design scenes name a design");
    if ((scene.kind === "image" || scene.kind === "video") && !hasMedia(scene)) problems.push("Choose scene media");
    if (scene.kind === "card" && hasMedia(scene)) problems.push("Title cards cannot reference scene media");
  }
  if (doc.posterTime >= length) problems.push("Poster frame must be inside the video");
  if (new Set(doc.scenes.map((s) => s.id)).size !== doc.scenes.length) problems.push("Scene IDs must be unique");
  return problems;
}

export type VideoCheck =
  | { ok: true; document: CreativeVideoDocument }
  | { ok: false; messages: string[] };

/** Field checks first (the schema's issues), then the document's rules. */
export function checkCreativeVideo(input: unknown): VideoCheck {
  const parsed = creativeVideoDocument.safeParse(input);
  if (!parsed.success) {
    return { ok: false, messages: parsed.error.issues.map((i) => `${i.path.join(".")}: ${i.message}`) };
  }
  const messages = creativeVideoProblems(parsed.data);
  return messages.length ? { ok: false, messages } : { ok: true, document: parsed.data };
}

export interface SceneAt {
  scene: VideoScene;
  index: number;
  start: number;
  /** (t − start) ÷ duration, clamped to 0 … 1. */
  progress: number;
}

export function sceneAt(doc: Pick<CreativeVideoDocument, "scenes">, time: number): SceneAt {
  if (doc.scenes.length === 0) throw new Error("Video has no scenes");
  let start = 0;
  for (let index = 0; index < doc.scenes.length; index++) {
    const scene = doc.scenes[index]!;
    const last = index === doc.scenes.length - 1;
    if (start + scene.duration > time || last) {
      const progress = Math.min(1, Math.max(0, (time - start) / scene.duration));
      return { scene, index, start, progress };
    }
    start += scene.duration;
  }
  throw new Error("Video has no scenes");
}

export function sceneMedia(scene: VideoScene, language: string): string {
  return scene.localizedAssetIds?.[language] ?? scene.assetId;
}

export function sceneMediaIds(scene: VideoScene): string[] {
  const ids = [scene.assetId, ...Object.values(scene.localizedAssetIds ?? {}), scene.logoAssetId ?? ""];
  return [...new Set(ids.filter((id) => id !== ""))];
}

export const APP_STORE_VIDEO_SIZES: Record<VideoPurpose, { width: number; height: number }> = {
  header: { width: 3840, height: 1646 },
  search: { width: 3840, height: 2560 },
  preview: { width: 886, height: 1920 },
};

export const APP_STORE_PLACEMENTS: Record<VideoPurpose, string> = {
  header: "PRODUCT_PAGE_HEADER_ASSET",
  search: "APP_STORE_SEARCH_RESULTS_ASSET",
  preview: "APP_PREVIEW",
};

/** Older App Store search videos were stored at half size. */
export function normalizeCreativeVideo<T extends Pick<CreativeVideoDocument, "store" | "purpose" | "width" | "height">>(
  doc: T,
): T {
  const apple = doc.store === undefined || doc.store === "apple";
  if (apple && doc.purpose === "search" && doc.width === 1920 && doc.height === 1280) {
    return { ...doc, width: 3840, height: 2560 };
  }
  return doc;
}
