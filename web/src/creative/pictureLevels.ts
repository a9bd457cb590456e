// Pictures drawn at less than half their size come from copies halved in advance, so a
// large screenshot shrunk onto a small artboard is smooth instead of aliased.

export type Drawable = HTMLImageElement | ImageBitmap | HTMLCanvasElement | HTMLVideoElement;

const widthOf = (s: Drawable) => (s instanceof HTMLVideoElement ? s.videoWidth : s.width);
const heightOf = (s: Drawable) => (s instanceof HTMLVideoElement ? s.videoHeight : s.height);

/** How many times to halve a picture with the given shorter side drawn at a scale (0: the picture itself). */
export function pictureLevel(drawScale: number, shorterSide: number): number {
  if (!(drawScale > 0) || drawScale >= 0.5) return 0;
  return Math.max(0, Math.min(Math.floor(Math.log2(1 / drawScale)), Math.floor(Math.log2(shorterSide / 32))));
}

const levels = new WeakMap<object, HTMLCanvasElement[]>();

/** The picture halved `level` times (made once per picture, each step from the one before). */
export function halvedCopy(source: Exclude<Drawable, HTMLVideoElement>, level: number): Exclude<Drawable, HTMLVideoElement> {
  if (level <= 0) return source;
  let copies = levels.get(source);
  if (!copies) levels.set(source, (copies = []));
  while (copies.length < level) {
    const from = copies.length ? copies[copies.length - 1]! : source;
    const canvas = Object.assign(document.createElement("canvas"), {
      width: Math.max(1, Math.round(from.width / 2)),
      height: Math.max(1, Math.round(from.height / 2)),
    });
    const ctx = canvas.getContext("2d");
    if (!ctx) return copies.length ? copies[copies.length - 1]! : source;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(from, 0, 0, canvas.width, canvas.height);
    copies.push(canvas);
  }
  return copies[level - 1]!;
}

/** drawImage with a source rectangle, taken from a pre-halved copy when drawn below half size. */
export function drawPicture(
  ctx: CanvasRenderingContext2D,
  source: Drawable,
  sx: number, sy: number, sw: number, sh: number,
  dx: number, dy: number, dw: number, dh: number,
): void {
  const pw = widthOf(source);
  const ph = heightOf(source);
  const scale = Math.max(dw / Math.max(sw, 1e-9), dh / Math.max(sh, 1e-9));
  const level = source instanceof HTMLVideoElement ? 0 : pictureLevel(scale, Math.min(pw, ph));
  if (level === 0) {
    ctx.drawImage(source, sx, sy, sw, sh, dx, dy, dw, dh);
    return;
  }
  const copy = halvedCopy(source as Exclude<Drawable, HTMLVideoElement>, level);
  const kx = copy.width / pw;
  const ky = copy.height / ph;
  ctx.save();
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(copy, sx * kx, sy * ky, sw * kx, sh * ky, dx, dy, dw, dh);
  ctx.restore();
}
