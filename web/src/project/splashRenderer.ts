import type { BackendClient } from "../backend/client";
import { renderStill } from "../creative/publicRendering";
import { type ArtboardRow, type DesignRow, referencedAssets } from "../creative/publicDocuments";
import { bytesToBase64 } from "../creative/public";
import { fontStack } from "../creative/publicFonts";
import { artboard as artboardSchema, type Artboard, type Background } from "../shared/design/schema";
import { findTarget } from "../shared/design/targets";
import { drawingSurface } from "./iconCanvas";
import { loadDrawableImage } from "./imageLoading";
import { LOGO_RADIUS, type SplashSettings } from "./splashModel";
import type { SplashRenderer } from "./splashPlans";

export interface SplashPictures {
  logoUrl?: string;
  darkLogoUrl?: string;
  brandImageUrl?: string;
}

const surface = (width: number, height: number) => drawingSurface(width, height, "Could not create icon canvas");

/** Base64 PNG of the canvas, without the data-URL prefix. */
function base64Png(canvas: HTMLCanvasElement): string {
  const url = canvas.toDataURL("image/png");
  return url.slice(url.indexOf(",") + 1);
}

function fitInside(image: HTMLImageElement, w: number, h: number) {
  const iw = image.naturalWidth || image.width || 1;
  const ih = image.naturalHeight || image.height || 1;
  const scale = Math.min(w / iw, h / ih);
  return { width: iw * scale, height: ih * scale };
}

/** The colour of a design background: its solid colour or first gradient stop, cut to 7 characters. */
export function backgroundColor(background: Background): string | undefined {
  if (background.kind === "solid") return background.color.slice(0, 7);
  if ("stops" in background) return background.stops[0]?.color.slice(0, 7);
  return undefined;
}

/** The first artboard of the custom splash design for the phone or tablet. */
export type CustomArtboard = (tablet: boolean) => Promise<{ artboard: Artboard; urls: Record<string, string> } | null>;

/** Loads the custom design's first artboard: the loaded document of that target, the stored one, then the phone's. */
export function customArtboardLoader(backend: BackendClient, projectId: string, loaded: unknown): CustomArtboard {
  const fromTarget = async (target: string) => {
    const doc = loaded as { target?: string; artboards?: unknown[] } | null;
    let first: unknown = doc?.target === target ? doc.artboards?.[0] : undefined;
    if (!first) {
      const base = await backend.query<{ design: DesignRow; artboards: ArtboardRow[] } | null>("designs:getBase", { projectId, target });
      first = base?.artboards[0]?.document;
    }
    if (!first) return null;
    const artboard = artboardSchema.parse(first);
    const ids = referencedAssets({ artboards: [artboard], shelf: { elements: [], revision: 0 } });
    const urls = ids.length ? await backend.query<Record<string, string>>("assets:getUrls", { assetIds: ids }) : {};
    return { artboard, urls };
  };
  return async (tablet) => (tablet ? ((await fromTarget("splash-tablet")) ?? (await fromTarget("splash-phone"))) : fromTarget("splash-phone"));
}

/** Draws the splash pictures of the settings. */
export function createSplashRenderer(settings: SplashSettings, pictures: SplashPictures, custom?: CustomArtboard): SplashRenderer {
  return {
    async logo({ dark, size, canvas: side, mask }) {
      const url = (dark && pictures.darkLogoUrl) || pictures.logoUrl;
      if (!url) throw new Error("Add a logo first");
      const image = await loadDrawableImage(url);
      const { canvas, ctx } = surface(side, side);
      const cx = side / 2 + ((settings.logoX ?? 0) / 100) * size;
      const cy = side / 2 + ((settings.logoY ?? 0) / 100) * size;
      const radius = settings.rounded ? size * LOGO_RADIUS : 0;
      ctx.save();
      ctx.beginPath();
      if (mask) {
        ctx.arc(side / 2, side / 2, mask / 2, 0, Math.PI * 2);
        ctx.clip();
        if (settings.rounded) {
          ctx.beginPath();
          ctx.roundRect(cx - size / 2, cy - size / 2, size, size, radius);
          ctx.clip();
        }
      } else {
        ctx.roundRect(side / 2 - size / 2, side / 2 - size / 2, size, size, radius);
        ctx.clip();
      }
      const fit = fitInside(image, size, size);
      ctx.drawImage(image, cx - fit.width / 2, cy - fit.height / 2, fit.width, fit.height);
      ctx.restore();
      return base64Png(canvas);
    },
    async brand({ dark, width, height }) {
      const brand = settings.brand;
      if (!brand) throw new Error("No brand");
      const scale = width / 200;
      const padding = 16 * scale;
      const room = width - 2 * padding;
      const align = brand.align ?? "center";
      const { canvas, ctx } = surface(width, height);
      if (brand.imageAssetId && pictures.brandImageUrl) {
        const image = await loadDrawableImage(pictures.brandImageUrl);
        const fit = fitInside(image, room, height);
        const x = align === "left" ? padding : align === "right" ? width - padding - fit.width : (width - fit.width) / 2;
        ctx.drawImage(image, x, (height - fit.height) / 2, fit.width, fit.height);
      } else if (brand.text) {
        const family = brand.fontFamily ?? "Inter";
        const weight = brand.fontWeight ?? 600;
        let px = (brand.fontSize ?? 17) * scale;
        const font = (size: number) => `${weight} ${size}px ${fontStack(family)}`;
        try {
          await document.fonts.load(font(px), brand.text);
        } catch {
          // A missing face falls back to the next family of the stack.
        }
        ctx.font = font(px);
        const measured = ctx.measureText(brand.text).width;
        if (measured > room) {
          px *= room / measured;
          ctx.font = font(px);
        }
        ctx.fillStyle = dark ? brand.darkColor : brand.color;
        ctx.textBaseline = "middle";
        ctx.textAlign = align;
        ctx.fillText(brand.text, align === "left" ? padding : align === "right" ? width - padding : width / 2, height / 2);
      }
      return base64Png(canvas);
    },
    async full({ tablet }) {
      const found = custom ? await custom(tablet) : null;
      if (!found) throw new Error("Design the custom splash first");
      const target = findTarget(tablet ? "splash-tablet" : "splash-phone")!;
      const blob = await renderStill(found.artboard, found.urls, { format: "png", size: { width: target.width, height: target.height } });
      return bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
    },
  };
}
