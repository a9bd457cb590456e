// Limits every picture import checks.

export const MAX_PICTURE_SIDE = 8192;
export const MAX_PICTURE_AREA = 40_000_000;
export const IMAGE_UNREADABLE = "Image could not be read";

export function pictureTooLarge(width: number, height: number): boolean {
  return width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE || width * height > MAX_PICTURE_AREA;
}

/** Pixel size of a decoded picture file. */
export async function readPictureSize(file: Blob): Promise<{ width: number; height: number }> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error(IMAGE_UNREADABLE);
  }
  const size = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return size;
}
