// Loading every picture of a website before it is published, to list the ones that fail.
import type { SiteAsset } from "./sitePublishing";

export const IMAGE_CHECK_TIMEOUT_MS = 10_000;

/** Loads one address; settles when it loaded or failed. */
export type MediaLoader = (
  url: string,
  video: boolean,
  signal: AbortSignal,
) => Promise<void>;

export const browserLoader: MediaLoader = (url, video, signal) =>
  new Promise<void>((resolve, reject) => {
    const element = video ? document.createElement("video") : new Image();
    const stop = () => {
      element.removeAttribute("src");
      reject(new Error("aborted"));
    };
    signal.addEventListener("abort", stop, { once: true });
    const done = (ok: boolean) => {
      signal.removeEventListener("abort", stop);
      if (ok) resolve();
      else reject(new Error(`Could not load ${url}`));
    };
    if (element instanceof HTMLVideoElement) {
      element.preload = "metadata";
      element.onloadedmetadata = () => done(true);
    } else element.onload = () => done(true);
    element.onerror = () => done(false);
    element.src = url;
  });

/**
 * The ids of the assets whose address does not load within the time limit. Aborting the
 * signal abandons the loads; the answer then says nothing failed.
 */
export async function failedImageIds(
  ids: readonly string[],
  assets: ReadonlyMap<string, SiteAsset>,
  signal: AbortSignal,
  load: MediaLoader = browserLoader,
  timeoutMs = IMAGE_CHECK_TIMEOUT_MS,
): Promise<Set<string>> {
  const failed = new Set<string>();
  await Promise.all(
    ids.map(async (id) => {
      const asset = assets.get(id);
      if (!asset?.url) return;
      const own = new AbortController();
      const abandon = () => own.abort();
      signal.addEventListener("abort", abandon, { once: true });
      let timer: ReturnType<typeof setTimeout> | undefined;
      const timeout = new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error("timed out")), timeoutMs);
      });
      try {
        await Promise.race([
          load(asset.url, asset.kind === "video", own.signal),
          timeout,
        ]);
      } catch {
        if (!signal.aborted) failed.add(id);
      } finally {
        clearTimeout(timer);
        own.abort();
        signal.removeEventListener("abort", abandon);
      }
    }),
  );
  return failed;
}
