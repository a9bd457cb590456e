// Checks of a picture the studio uploads: type, bytes and pixel size, before anything is sent.

export type StudioUploadKind = "screenshot" | "image";

export const MAX_UPLOAD_BYTES = 31_457_280;
export const MAX_SIDE = 8192;
export const MAX_PIXELS = 40_000_000;

const SCREENSHOT_TYPES = ["image/png", "image/jpeg", "image/webp"];

export interface MeasuredPicture {
  width: number;
  height: number;
}

/** Loads a picture to read its size; for SVG width and height may be 0 when it has none. */
export type PictureMeasurer = (file: Blob, svg: boolean) => Promise<MeasuredPicture>;

/** The type and byte checks; answers the failure text or null. */
export function uploadTypeProblem(file: { type: string; size: number }, kind: StudioUploadKind, hasProject: boolean): string | null {
  if (!hasProject) return "Open a project before uploading an image";
  const allowed = kind === "screenshot" ? SCREENSHOT_TYPES : [...SCREENSHOT_TYPES, "image/svg+xml"];
  if (!allowed.includes(file.type)) {
    return kind === "screenshot" ? "Use a PNG, JPEG, or WebP app screenshot." : "Use a PNG, JPEG, WebP, or SVG image.";
  }
  if (file.size > MAX_UPLOAD_BYTES) return "The 30 MB upload limit was exceeded.";
  return null;
}

/** Measures the picture and checks its size; throws the failure text. */
export async function measureUpload(file: File, measure: PictureMeasurer): Promise<MeasuredPicture> {
  const svg = file.type === "image/svg+xml";
  let size: MeasuredPicture;
  try {
    size = await measure(file, svg);
  } catch {
    throw new Error(svg ? "Invalid SVG image" : "Image could not be read");
  }
  if (!(size.width > 0 && size.height > 0)) throw new Error(svg ? "SVG needs a width, height, or viewBox" : "Invalid image");
  if (size.width > MAX_SIDE || size.height > MAX_SIDE || size.width * size.height > MAX_PIXELS) {
    throw new Error(`${file.name}: this image is too large. Use one up to 8192 px per side and 40 megapixels.`);
  }
  return size;
}

/** Reads a picture's natural size through an image element. */
export const measureWithImageElement: PictureMeasurer = (file) =>
  new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      resolve({ width: image.naturalWidth, height: image.naturalHeight });
      URL.revokeObjectURL(url);
    };
    image.onerror = () => {
      reject(new Error("unreadable"));
      URL.revokeObjectURL(url);
    };
    image.src = url;
  });
