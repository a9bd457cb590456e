import type { Args } from "./client";
import { createCreativeStore } from "./fakeCreative";
import type { FakeHandlers, Handler } from "./fakeBackend";

interface ListedAsset {
  assetId: string;
  kind?: string;
  url?: string | null;
  origin?: string;
  fileName?: string;
  [field: string]: unknown;
}

/** What the extra functions read of the records backend. */
export interface ExtraSources {
  /** The project's editor assets as the editors list them. */
  editorAssets(args: Args): ListedAsset[];
  /** Every asset of every project (editor assets and icons), for look-ups by id. */
  allAssets(): ListedAsset[];
  /** Registers an editor asset the way the store views do; answers its id. */
  register: Handler;
  project(projectId: unknown): Record<string, unknown> | undefined;
}

/** A sample picture as an SVG data address (a data address loads with anonymous cross-origin access). */
export function samplePicture(background: string, accent: string, width = 800, height = 600): string {
  const r = Math.round(Math.min(width, height) * 0.3);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}"><rect width="${width}" height="${height}" fill="${background}"/><circle cx="${width / 2}" cy="${height / 2}" r="${r}" fill="${accent}"/></svg>`;
  return `data:image/svg+xml;base64,${btoa(svg)}`;
}

/**
 * The functions of the asset panels, the AI edits, the media list, the Google Play texts and
 * the account page, over the records backend's own rows: what the demonstration needs beyond
 * the section stores so that every view's calls are answered.
 */
export function extraHandlers(sources: ExtraSources): FakeHandlers {
  // Image edits and AI Enhance runs finish at once with a picture of the asked size.
  const ai = createCreativeStore({ editedPicture: (width, height) => samplePicture("#312e81", "#f472b6", width || 800, height || 600) });
  const aiQueries = ai.handlers.queries!;
  const aiMutations = ai.handlers.mutations!;
  const isStoreImage = (a: ListedAsset) => a.origin === "asc" || a.origin === "play";
  return {
    queries: {
      "assetUsage:byProject": () => [],
      "assets:hasStoreImages": (args) => sources.editorAssets(args).some(isStoreImage),
      "assets:getUrl": (args) => sources.allAssets().find((a) => a.assetId === args.assetId)?.url ?? null,
      "designs:listArtDesigns": () => [],
      "creatives:media": (args) =>
        sources
          .editorAssets(args)
          .filter((a) => a.url)
          .map((a) => ({ ...a, _id: a.assetId, kind: a.kind === "video" || a.kind === "audio" ? a.kind : "image" })),
      "ai/imageJobs:forProject": aiQueries["ai/imageJobs:forProject"]!,
      "ai/screenshots:enhanceJob": aiQueries["ai/screenshots:enhanceJob"]!,
      "ai/screenshots:unappliedEnhanceJobs": aiQueries["ai/screenshots:unappliedEnhanceJobs"]!,
    },
    mutations: {
      "assets:copyFromStore": (args) => {
        const source = sources.allAssets().find((a) => a.assetId === args.assetId);
        if (!source) throw new Error("Asset not found");
        const { assetId: _id, _id: _row, origin: _origin, url: _url, ...copy } = source;
        void [_id, _row, _origin, _url];
        return sources.register({ ...copy, objectKey: String(source.objectKey ?? source.assetId) });
      },
      "ai/imageJobs:startImageEdit": aiMutations["ai/imageJobs:startImageEdit"]!,
      "ai/imageJobs:markSeen": aiMutations["ai/imageJobs:markSeen"]!,
      "ai/imageJobs:markApplied": aiMutations["ai/imageJobs:markApplied"]!,
      "ai/screenshots:startEnhance": aiMutations["ai/screenshots:startEnhance"]!,
      "account:deleteAccount": () => null,
    },
    actions: {
      "ai/storeCopy:generatePlay": (args) => samplePlayCopy(sources.project(args.projectId), String(args.locale), Number(args.screenshotCount ?? 5)),
      "account:exportDataFile": () => ({
        url: `data:application/json;charset=utf-8,${encodeURIComponent(JSON.stringify({ exportedAt: new Date().toISOString(), assets: sources.allAssets().length }))}`,
      }),
    },
  };
}

/** Google Play texts within the store's limits, built from the project. */
function samplePlayCopy(project: Record<string, unknown> | undefined, locale: string, screenshots: number) {
  const name = String(project?.name ?? "My app").slice(0, 30).padEnd(2, ".");
  return {
    locale,
    title: name,
    shortDescription: `${name}: the simple way to get your day in order.`.slice(0, 80),
    fullDescription: `${name} keeps what matters in one calm place.\n\nPlan, track and finish your day with less effort.`,
    screenshotHeadlines: Array.from({ length: Math.min(10, Math.max(1, screenshots || 5)) }, (_, i) => `Made for your day ${i + 1}`),
  };
}
