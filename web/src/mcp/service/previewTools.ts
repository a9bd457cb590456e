// The preview, motion and export tools: designs drawn for agents to look at, motion checked, and
// files written to Downloads or saved as store graphics.
import type { BackendClient } from "../../backend/client";
import { type UrlLookup, RETINA_DPI } from "../../creative/publicRendering";
import { artboardInLanguage, resolveAssetUrls } from "../../creative/publicDocuments";
import {
  bytesToBase64,
  JPEG_EXPORT_QUALITY,
  saveStoreGraphic,
  setPngResolution,
  type StoreGraphicClient,
} from "../../creative/public";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import { INSTALLER_WINDOW, isAppleCreativeTarget, isFeatureGraphicTarget, isInstallerTarget, safeArea } from "../../shared/design/targets";
import { safeExportName, type ExportFile, type ExportOutcome } from "../../shared/media/exportImages";
import { designRenders, pictureGeometry, sheetColumns, type DesignRenders, type Region } from "./designRenders";
import { createDesignStore, requireLocale, resolveTarget, targetKind, type LoadedDesign, type ProjectSummary } from "./designStore";
import { checkMotion } from "./motionCheck";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";

type Backend = Pick<BackendClient, "query" | "mutation" | "action">;

export interface PreviewDeps {
  backend: Backend;
  renders?: DesignRenders;
  compileShader(code: string, uniforms: Record<string, unknown>): string | undefined;
  saveToDownloads(parts: string[], files: ExportFile[], beforeEach: () => Promise<void>): Promise<ExportOutcome>;
  /** Renders, uploads and registers a store graphic. */
  saveGraphic?: typeof saveStoreGraphic;
}

const DEFAULT_SIDE = 1200;
const MOTION_STILLS = 6;
const MOST_STILLS = 24;

/** The times a motion preview shows: given ones, an even spread from `from` to `to`, or the middles of equal parts. */
export function motionTimes(duration: number, args: { times?: number[]; from?: number; to?: number; count?: number }): number[] {
  if (args.times) return args.times.slice(0, MOST_STILLS);
  const n = Math.min(args.count ?? MOTION_STILLS, MOST_STILLS);
  if (args.from === undefined && args.to === undefined) return Array.from({ length: n }, (_, k) => (duration * (k + 0.5)) / n);
  const from = Math.min(args.from ?? 0, duration);
  const to = Math.min(args.to ?? duration, duration);
  return Array.from({ length: n }, (_, k) => from + ((to - from) * k) / Math.max(1, n - 1));
}

async function imageAnswer(revision: string, png: Blob) {
  return { revision, image: { data: bytesToBase64(new Uint8Array(await png.arrayBuffer())), mimeType: "image/png" } };
}

export function createPreviewTools(deps: PreviewDeps) {
  const { backend } = deps;
  const renders = deps.renders ?? designRenders;
  const designs = createDesignStore(backend);

  /** The project, target and design to draw, with the addresses of the design's media. */
  async function prepare(args: Args): Promise<{ project: ProjectSummary; loaded: LoadedDesign; locale: string; urls: UrlLookup }> {
    const project = await designs.getProject(args.projectId);
    const target = resolveTarget(project, args.target);
    const loaded = await designs.requireDesign(args.projectId, target);
    requireLocale(project, args.locale);
    const urls = await resolveAssetUrls(backend, String(args.projectId), [loaded.document]);
    return { project, loaded, locale: (args.locale as string | undefined) ?? loaded.document.locale, urls };
  }

  const artboardOf = (doc: DesignDocument, id: unknown): Artboard => doc.artboards.find((a) => a.id === id) ?? fail("NOT_FOUND:Screenshot not found");
  const shown = (doc: DesignDocument, artboard: Artboard, locale: string) => artboardInLanguage(artboard, locale, doc.locale);

  async function previewScreenshot({ args }: ToolCall) {
    const { loaded, locale, urls } = await prepare(args);
    const artboard = shown(loaded.document, artboardOf(loaded.document, args.artboardId), locale);
    const geometry = pictureGeometry(artboard, (args.size as number | undefined) ?? DEFAULT_SIDE, args.region as Region | undefined);
    return imageAnswer(loaded.revision, await renders.preview(artboard, urls, geometry));
  }

  async function previewMotion({ args }: ToolCall) {
    const { loaded, locale, urls } = await prepare(args);
    const artboard = shown(loaded.document, artboardOf(loaded.document, args.artboardId), locale);
    if (!artboard.motion) fail("INVALID_INPUT:This artboard is still. Use preview_screenshot (it takes region too), or give it motion with edit_design");
    const times = motionTimes(artboard.motion.duration, args as Parameters<typeof motionTimes>[1]);
    const region = args.region as Region | undefined;
    const shape = region ? pictureGeometry(artboard, Number.MAX_SAFE_INTEGER, region).cut! : { outWidth: artboard.width, outHeight: artboard.height };
    const columns = sheetColumns(times.length, shape.outWidth >= shape.outHeight);
    const side = Math.min((args.size as number | undefined) ?? Math.round(Math.min(640, 1800 / columns)), Math.floor(7200 / columns));
    return imageAnswer(loaded.revision, await renders.motion(artboard, urls, times, pictureGeometry(artboard, side, region), columns));
  }

  async function motionCheck({ args }: ToolCall) {
    const { loaded } = await prepare(args);
    const artboard = artboardOf(loaded.document, args.artboardId);
    if (!artboard.motion) return { ok: true, note: "This artboard is still: nothing moves." };
    const area = safeArea(loaded.target.id, artboard.width, artboard.height);
    return checkMotion(artboard, area, (layer: Extract<Element, { type: "shader" }>) => deps.compileShader(layer.code, layer.uniforms ?? {}));
  }

  async function ensureIdentity(projectId: unknown, reauthorize: () => Promise<void>) {
    await reauthorize();
    await backend.mutation("pages:ensurePublishingIdentity", { projectId });
    await backend.mutation("pages:lockIdentity", { projectId });
  }

  /** The files of one artboard in one language: two installer backgrounds, or one image. */
  async function artboardFiles(artboard: Artboard, urls: UrlLookup, name: string, suffix: string, loaded: LoadedDesign): Promise<ExportFile[]> {
    const target = loaded.target;
    if (isInstallerTarget(target.id)) {
      const standard = await renders.file(artboard, urls, { format: "png", size: { ...INSTALLER_WINDOW.window } });
      const full = new Uint8Array(await (await renders.file(artboard, urls, { format: "png" })).arrayBuffer());
      return [
        { name: `background${suffix}.png`, blob: standard },
        { name: `background${suffix}@2x.png`, blob: new Blob([setPngResolution(full, RETINA_DPI) as BlobPart], { type: "image/png" }) },
      ];
    }
    const format = target.exportFormat ?? (targetKind(target.id) === "screenshots" ? "jpeg" : "png");
    const blob = await renders.file(artboard, urls, { format, quality: JPEG_EXPORT_QUALITY });
    return [{ name: `${safeExportName(name + suffix)}.${format === "png" ? "png" : "jpg"}`, blob }];
  }

  async function exportScreenshots({ args, reauthorize }: ToolCall) {
    const { project, loaded, urls } = await prepare(args);
    const doc = loaded.document;
    const chosen = Array.isArray(args.artboardIds) && args.artboardIds.length > 0 ? (args.artboardIds as string[]).map((id) => artboardOf(doc, id)) : doc.artboards.filter((a) => !a.excluded);
    const locales = (args.locales as string[] | undefined) ?? [doc.locale];
    for (const locale of locales) requireLocale(project, locale);
    await ensureIdentity(args.projectId, reauthorize);
    const inUse = doc.artboards.filter((a) => !a.excluded);
    const files: ExportFile[] = [];
    for (const locale of locales) {
      const suffix = locales.length > 1 ? `-${locale}` : "";
      for (const artboard of chosen) {
        const number = artboard.excluded ? `spare-${doc.artboards.indexOf(artboard) + 1}` : String(inUse.indexOf(artboard) + 1);
        files.push(...(await artboardFiles(shown(doc, artboard, locale), urls, `${project.name}-${number}-${artboard.name}`, suffix, loaded)));
      }
    }
    await reauthorize();
    const outcome = await deps.saveToDownloads([project.name, loaded.target.label], files, reauthorize);
    return { revision: loaded.revision, export: { saved: outcome.saved, folder: outcome.folder } };
  }

  async function saveGraphic({ args, reauthorize }: ToolCall) {
    const { project, loaded, urls } = await prepare(args);
    const target = loaded.target;
    if (!isFeatureGraphicTarget(target.id) && !isAppleCreativeTarget(target.id)) fail("INVALID_INPUT:Only play-feature-graphic and the Apple creatives are saved this way");
    const doc = loaded.document;
    const artboard = doc.artboards.find((a) => !a.excluded) ?? doc.artboards[0] ?? fail("NOT_FOUND:The design has no artboard");
    const locales = args.locales as string[];
    for (const locale of locales) requireLocale(project, locale);
    const client: StoreGraphicClient = {
      createUpload: async (a) => (await reauthorize(), backend.action("r2:createUpload", a)),
      completeUpload: async (a) => (await reauthorize(), backend.action("r2:completeUpload", a)),
      register: async (a) => (await reauthorize(), backend.mutation<string>("assets:register", a)),
    };
    const save = deps.saveGraphic ?? saveStoreGraphic;
    for (const locale of locales) {
      await reauthorize();
      await save(client, { projectId: String(args.projectId), target: target.id, locale, artboard: shown(doc, artboard, locale) }, (a) =>
        renders.file(a, urls, { format: "png", opaque: true }),
      );
    }
    return { revision: loaded.revision, saved: locales };
  }

  const tools: ToolRegistry = {
    preview_screenshot: previewScreenshot,
    preview_motion: previewMotion,
    check_motion: motionCheck,
    export_screenshots: exportScreenshots,
    save_store_graphic: saveGraphic,
  };
  return { tools };
}
