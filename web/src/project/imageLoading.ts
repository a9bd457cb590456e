import { corsUrl } from "../kit/media";

export type ImageLoader = (src: string, crossOrigin: boolean) => Promise<HTMLImageElement>;

/** Loads one picture element; rejects when the browser cannot load or decode it. */
export const browserImageLoader: ImageLoader = (src, crossOrigin) =>
  new Promise((resolve, reject) => {
    const image = new Image();
    if (crossOrigin) image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Could not load image ${src}`));
    image.src = src;
  });

/**
 * Loads a picture for drawing. http and https addresses load with anonymous cross-origin access
 * and, when that fails, once more with "cors=1" in the query; other addresses load as they are.
 */
export async function loadDrawableImage(src: string, load: ImageLoader = browserImageLoader): Promise<HTMLImageElement> {
  const retry = corsUrl(src);
  if (!retry) return load(src, false);
  try {
    return await load(src, true);
  } catch {
    return load(retry, true);
  }
}
