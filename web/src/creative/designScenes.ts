// Loads the artboard a design scene of a video shows, in the requested language.
import { api } from "../backend/api";
import type { BackendClient } from "../backend/client";
import type { ArtboardRow, DesignRow } from "./assemble";
import { artboardInLanguage, referencedAssets } from "./document";
import { artboard as artboardSchema, type Artboard } from "../shared/design/schema";
import type { VideoScene } from "./videoDocument";
import type { UrlMap } from "./videoExport";

export const NO_DESIGN = "This scene has no design";
export const DESIGN_DELETED = "The design of a scene was deleted";

export type DesignSceneLoader = (scene: VideoScene, language: string) => Promise<{ artboard: Artboard; urls: UrlMap }>;

export function designSceneLoader(backend: Pick<BackendClient, "query">, projectId: string): DesignSceneLoader {
  return async (scene, language) => {
    if (!scene.design) throw new Error(NO_DESIGN);
    const base = await backend.query<{ design: DesignRow; artboards: ArtboardRow[] } | null>(api.designs.getBase, {
      projectId,
      target: scene.design.target,
    });
    const row = base?.artboards.find((r) => (r.document as { id?: unknown } | null)?.id === scene.design!.artboardId);
    if (!base || !row) throw new Error(DESIGN_DELETED);
    const stored = artboardSchema.parse(row.document);
    const ids = referencedAssets({ artboards: [stored], shelf: { elements: [], revision: 0 } });
    const urls = ids.length ? await backend.query<UrlMap>(api.assets.getUrls, { assetIds: ids }) : {};
    return { artboard: artboardInLanguage(stored, language, base.design.locale), urls };
  };
}
