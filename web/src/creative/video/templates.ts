// A first video built from a few media files in one of three styles.
import { DEFAULT_SCENE_STYLE, type CreativeVideoDocument, type VideoScene } from "../videoDocument";
import type { MediaItem } from "./editorDocument";

export type TemplateStyle = "intro" | "benefits" | "demo";

export interface TemplateChoice {
  style: TemplateStyle;
  length: 15 | 30;
  items: readonly MediaItem[];
  headline: string;
  invitation: string;
  language: string;
  /** Ad videos only: the chosen format's size. */
  size?: { width: number; height: number };
}

const CARD_LENGTH = 3;
const GRADIENT_END = "#312e81";

/** Adds an item to the wizard's selection (or removes a chosen one); at most 3, "demo" keeps the newest. */
export function toggleTemplateItem(chosen: readonly string[], id: string, style: TemplateStyle): string[] {
  if (chosen.includes(id)) return chosen.filter((c) => c !== id);
  return [...chosen, id].slice(style === "demo" ? -1 : -3);
}

const isAppPreview = (doc: CreativeVideoDocument) => (doc.store ?? "apple") === "apple" && doc.purpose === "preview";

/** Whether a chosen recording is shorter than its even share, so lengths were adjusted. */
export function templateLengthsAdjusted(choice: Pick<TemplateChoice, "length" | "items" | "style">): boolean {
  const items = choice.style === "demo" ? choice.items.slice(0, 1) : choice.items.slice(0, 3);
  if (items.length === 0) return false;
  const share = (choice.length - CARD_LENGTH) / items.length;
  return items.some((i) => i.kind === "video" && i.duration !== undefined && i.duration < share);
}

export function buildTemplate(
  doc: CreativeVideoDocument,
  choice: TemplateChoice,
  newId: () => string,
): { ok: true; document: CreativeVideoDocument } | { ok: false; message: string } {
  const items = choice.style === "demo" ? choice.items.slice(0, 1) : choice.items.slice(0, 3);
  if (items.length === 0) return { ok: false, message: "Choose at least one media file" };
  const preview = isAppPreview(doc);
  const share = (choice.length - (preview ? 0 : CARD_LENGTH)) / items.length;
  const style = {
    ...DEFAULT_SCENE_STYLE,
    ...(preview ? { layout: "full" as const, fit: "cover" as const } : { layout: choice.style === "demo" ? ("split" as const) : ("device" as const), fit: "contain" as const }),
    backgroundEnd: GRADIENT_END,
  };
  const scenes: VideoScene[] = items.map((item, index) => {
    const video = item.kind === "video";
    // A scene is never shorter than half a second, however short the recording.
    const duration = Math.max(0.5, video ? Math.min(share, item.duration ?? share) : share);
    return {
      id: newId(),
      assetId: item._id,
      kind: video ? "video" : "image",
      duration,
      trimStart: 0,
      motion: video ? "none" : "zoom",
      transition: "fade",
      text: index === 0 ? { [choice.language]: choice.headline } : {},
      volume: 0,
      style: { ...style },
    };
  });
  if (!preview) {
    scenes.push({
      id: newId(),
      assetId: "",
      kind: "card",
      duration: CARD_LENGTH,
      trimStart: 0,
      motion: "none",
      transition: "fade",
      text: { [choice.language]: choice.invitation },
      volume: 0,
      style: { ...DEFAULT_SCENE_STYLE, layout: "card", textPosition: "center", backgroundEnd: GRADIENT_END },
    });
  }
  return { ok: true, document: { ...doc, ...(choice.size ?? {}), schemaVersion: 2, posterTime: 0, scenes } };
}
