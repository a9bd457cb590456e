// Asset addresses of the artboards being drawn, and the picture cache every
// drawing path loads through.
import { api } from "../backend/api";
import type { BackendClient } from "../backend/client";
import { corsUrl } from "../kit/media";
import { referencedAssets } from "./document";
import type { DesignDocument } from "../shared/design/schema";

export type AssetUrls = Map<string, string>;

/** The project's editor assets, then the referenced ones still missing, 50 ids per call. */
export async function resolveAssetUrls(
  backend: Pick<BackendClient, "query">,
  projectId: string,
  documents: readonly Pick<DesignDocument, "artboards" | "shelf">[],
): Promise<AssetUrls> {
  const urls: AssetUrls = new Map();
  const listed = await backend.query<{ assetId?: unknown; _id?: unknown; url?: string | null }[]>(api.assets.listEditorAssets, { projectId });
  for (const entry of listed ?? []) {
    const id = entry.assetId ?? entry._id;
    if (entry.url && id !== undefined) urls.set(String(id), entry.url);
  }
  const missing = [...new Set(documents.flatMap((d) => referencedAssets(d)))].filter((id) => !urls.has(id));
  for (let i = 0; i < missing.length; i += 50) {
    const batch = missing.slice(i, i + 50);
    for (const [id, url] of answeredUrls(await backend.query<UrlsAnswer>(api.assets.getUrls, { assetIds: batch }))) urls.set(id, url);
  }
  return urls;
}

/** What "assets:getUrls" answers: a list of entries, or addresses keyed by asset id. */
export type UrlsAnswer =
  | readonly { assetId?: unknown; url?: string | null }[]
  | Record<string, string | null | { url?: string | null }>
  | null
  | undefined;

/** The answered asset ids that came with an address; unknown ids are simply left out. */
export function answeredUrls(answer: UrlsAnswer): [string, string][] {
  if (Array.isArray(answer)) {
    return answer.flatMap((entry) => (entry?.url && entry.assetId !== undefined ? [[String(entry.assetId), entry.url] as [string, string]] : []));
  }
  return Object.entries((answer ?? {}) as Record<string, string | null | { url?: string | null }>).flatMap(([id, value]) => {
    const url = typeof value === "string" ? value : value?.url;
    return url ? [[id, url] as [string, string]] : [];
  });
}

export const PICTURE_CACHE_ENTRIES = 48;
export const PICTURE_CACHE_BYTES = 256 * 1024 * 1024;

/** Fetched picture files by address; least recently used dropped first, failures never kept. */
export class PictureCache {
  private readonly entries = new Map<string, Promise<Blob>>();
  private readonly sizes = new Map<string, number>();
  private bytes = 0;

  constructor(
    private readonly send: typeof fetch = (...args) => fetch(...args),
    private readonly maxEntries = PICTURE_CACHE_ENTRIES,
    private readonly maxBytes = PICTURE_CACHE_BYTES,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  get totalBytes(): number {
    return this.bytes;
  }

  fetch(url: string): Promise<Blob> {
    const cached = this.entries.get(url);
    if (cached) {
      this.entries.delete(url);
      this.entries.set(url, cached);
      return cached;
    }
    const pending = this.send(url, { mode: "cors", credentials: "omit" }).then(async (response) => {
      if (!response.ok) throw new Error(`Image request failed (${response.status})`);
      return response.blob();
    });
    this.entries.set(url, pending);
    pending.then(
      (blob) => {
        if (this.entries.get(url) !== pending) return;
        this.sizes.set(url, blob.size);
        this.bytes += blob.size;
        this.trim();
      },
      () => {
        if (this.entries.get(url) === pending) this.entries.delete(url);
      },
    );
    this.trim();
    return pending;
  }

  private trim(): void {
    for (const url of this.entries.keys()) {
      if (this.entries.size <= this.maxEntries && this.bytes <= this.maxBytes) break;
      this.entries.delete(url);
      this.bytes -= this.sizes.get(url) ?? 0;
      this.sizes.delete(url);
    }
  }
}

export const pictureCache = new PictureCache();

/** Fetches through the cache; a failed http(s) address is tried once more with "cors=1". */
export async function loadPictureFile(url: string, cache: PictureCache = pictureCache): Promise<Blob> {
  try {
    return await cache.fetch(url);
  } catch (error) {
    const retry = corsUrl(url);
    if (!retry) throw error;
    return cache.fetch(retry);
  }
}

/**
 * The bitmap of a picture file. An SVG file is drawn by the browser's image loader first, since
 * `createImageBitmap` takes no SVG.
 */
export async function pictureBitmap(file: Blob): Promise<ImageBitmap> {
  if (file.type !== "image/svg+xml") return createImageBitmap(file);
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return await createImageBitmap(image);
  } finally {
    URL.revokeObjectURL(url);
  }
}
