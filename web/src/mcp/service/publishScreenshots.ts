// The screenshots an agent's publication replaces: the store's device designs checked against the
// store's limits, then rendered per language and staged as publish artifacts.
import type { BackendClient } from "../../backend/client";
import type { UrlLookup } from "../../creative/publicRendering";
import { artboardInLanguage, artboardsHaveVariants, resolveAssetUrls } from "../../creative/publicDocuments";
import type { Artboard } from "../../shared/design/schema";
import { belongsToStore, findTarget, STORE_DEVICE_TARGET_IDS, type DesignTarget } from "../../shared/design/targets";
import { designSourceHash, fileSlug, sha256Hex } from "../../stores/public";
import type { StorageFunctions, StoredObject, UploadRequest } from "../../uploads/r2Uploads";
import { createDesignStore, type ProjectSummary } from "./designStore";
import type { PublishArtifact } from "./publishTools";
import { fail } from "./tools";

type Store = "apple" | "google_play";
type Backend = Pick<BackendClient, "query" | "mutation" | "action">;

export interface ScreenshotSource {
  target: DesignTarget;
  /** The design's own language. */
  locale: string;
  /** Artboards in use, in order. */
  artboards: Artboard[];
}

export interface ScreenshotStagingDeps {
  backend: Backend;
  /** The artboard as an opaque PNG. */
  renderPng(artboard: Artboard, urls: UrlLookup): Promise<Blob>;
  upload(storage: StorageFunctions, request: UploadRequest): Promise<StoredObject>;
}

export interface StageRequest {
  projectId: string;
  store: Store;
  locales: string[];
  screenshotLocales: string[];
  syncRunId: string;
  reauthorize: () => Promise<void>;
}

const storeOf = (store: Store) => (store === "apple" ? "apple" : "play");

export function createScreenshotStaging(deps: ScreenshotStagingDeps) {
  const { backend } = deps;
  const designs = createDesignStore(backend);

  /** The store's device designs with screenshots, refused when there are none or too few. */
  async function sources(projectId: string, store: Store): Promise<ScreenshotSource[]> {
    const rows = (await backend.query<{ target: string }[]>("designs:listTargets", { projectId })) ?? [];
    const designed = new Set(rows.map((r) => r.target));
    const targets = STORE_DEVICE_TARGET_IDS.filter((id) => designed.has(id))
      .map((id) => findTarget(id)!)
      .filter((t) => belongsToStore(t, storeOf(store)));
    const found: ScreenshotSource[] = [];
    for (const target of targets) {
      const loaded = await designs.load(projectId, target);
      const artboards = loaded?.document.artboards.filter((a) => !a.excluded) ?? [];
      if (loaded && artboards.length > 0) found.push({ target, locale: loaded.document.locale, artboards });
    }
    if (found.length === 0) fail("NO_SCREENSHOTS:Create screenshots first or use keep");
    for (const { target, artboards } of found)
      if (artboards.length < target.minScreenshots)
        fail(`${store} needs at least ${target.minScreenshots} ${target.label} screenshots. Design ${target.minScreenshots - artboards.length} more, or keep the current ones.`);
    return found;
  }

  /** Renders every screenshot per language, uploads it and registers it with the sync run. */
  async function stage(found: readonly ScreenshotSource[], request: StageRequest): Promise<PublishArtifact[]> {
    const { projectId, reauthorize } = request;
    for (const { target, artboards } of found) if (artboards.length > target.maxScreenshots) fail(`TOO_MANY_SCREENSHOTS:${target.label}`);
    const project = await backend.query<ProjectSummary>("mcp:getProject", { projectId });
    const urls = await resolveAssetUrls(backend, projectId, found.map((s) => ({ artboards: s.artboards, shelf: { elements: [], revision: 0 } })));
    const sourceAssets = [...urls].map(([assetId, url]) => ({ assetId, url }));
    const storage: StorageFunctions = {
      createUpload: async (a) => (await reauthorize(), backend.action("r2:createUpload", a)),
      completeUpload: async (a) => (await reauthorize(), backend.action("r2:completeUpload", a)),
    };
    const artifacts: PublishArtifact[] = [];
    for (const { target, locale: own, artboards } of found) {
      const locales = [...new Set(request.locales)].filter(
        (locale) => locale === own || (request.screenshotLocales.includes(locale) && artboardsHaveVariants(artboards, locale, own)),
      );
      for (const locale of locales)
        for (const [order, stored] of artboards.entries()) {
          await reauthorize();
          const artboard = artboardInLanguage(stored, locale, own);
          const png = await deps.renderPng(artboard, urls);
          const checksum = await sha256Hex(png);
          const fileName = `${fileSlug(project.name)}-${target.id}-${locale}-${order + 1}.png`;
          await reauthorize();
          const object = await deps.upload(storage, { projectId, fileName, mimeType: "image/png", body: png, optimize: false });
          await reauthorize();
          const registered = await backend.mutation<{ url?: string | null } | null>("publishArtifacts:register", {
            projectId,
            syncRunId: request.syncRunId,
            objectKey: object.objectKey,
            locale,
            displayType: target.slot,
            order,
            width: target.width,
            height: target.height,
            mimeType: "image/png",
            size: object.size,
            checksum,
          });
          if (!registered?.url) fail("ARTIFACT_UNAVAILABLE");
          artifacts.push({
            locale,
            displayType: target.slot,
            imageType: target.slot,
            url: registered.url,
            fileName,
            checksum,
            order,
            width: target.width,
            height: target.height,
            sourceHash: await designSourceHash({ slot: target.slot, locale, artboard, assets: sourceAssets }),
          });
        }
    }
    return artifacts;
  }

  return { sources, stage };
}
export type ScreenshotStaging = ReturnType<typeof createScreenshotStaging>;
