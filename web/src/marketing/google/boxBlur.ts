// A Gaussian-like blur of RGBA pixels by three box blurs in each direction, for webviews whose
// 2D canvas ignores `filter`. Each pass is a running sum, so the cost does not grow with the radius.

/** Box widths of three passes whose combined spread matches a Gaussian of `sigma`. */
export function boxesForGauss(sigma: number, passes = 3): number[] {
  const ideal = Math.sqrt((12 * sigma * sigma) / passes + 1);
  let lower = Math.floor(ideal);
  if (lower % 2 === 0) lower--;
  const upper = lower + 2;
  const m = Math.round((12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4));
  return Array.from({ length: passes }, (_, i) => (i < m ? lower : upper));
}

/** One horizontal box pass of radius r from `src` into `dst`; edges repeat their last pixel. */
function boxHorizontal(src: Uint8ClampedArray, dst: Uint8ClampedArray, width: number, height: number, r: number) {
  const scale = 1 / (2 * r + 1);
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let c = 0; c < 4; c++) {
      const first = src[row + c]!;
      const last = src[row + (width - 1) * 4 + c]!;
      let sum = first * (r + 1);
      for (let x = 0; x < r; x++) sum += src[row + Math.min(x, width - 1) * 4 + c]!;
      for (let x = 0; x < width; x++) {
        const add = x + r < width ? src[row + (x + r) * 4 + c]! : last;
        const drop = x - r - 1 >= 0 ? src[row + (x - r - 1) * 4 + c]! : first;
        sum += add - drop;
        dst[row + x * 4 + c] = sum * scale;
      }
    }
  }
}

function boxVertical(src: Uint8ClampedArray, dst: Uint8ClampedArray, width: number, height: number, r: number) {
  const scale = 1 / (2 * r + 1);
  const stride = width * 4;
  for (let x = 0; x < width; x++) {
    for (let c = 0; c < 4; c++) {
      const col = x * 4 + c;
      const first = src[col]!;
      const last = src[(height - 1) * stride + col]!;
      let sum = first * (r + 1);
      for (let y = 0; y < r; y++) sum += src[Math.min(y, height - 1) * stride + col]!;
      for (let y = 0; y < height; y++) {
        const add = y + r < height ? src[(y + r) * stride + col]! : last;
        const drop = y - r - 1 >= 0 ? src[(y - r - 1) * stride + col]! : first;
        sum += add - drop;
        dst[y * stride + col] = sum * scale;
      }
    }
  }
}

/** Blurs the pixels in place with the spread of a Gaussian of standard deviation `sigma`. */
export function gaussianBlur(pixels: Uint8ClampedArray, width: number, height: number, sigma: number): void {
  if (sigma <= 0 || width === 0 || height === 0) return;
  const scratch = new Uint8ClampedArray(pixels.length);
  for (const box of boxesForGauss(sigma)) {
    const r = (box - 1) / 2;
    boxHorizontal(pixels, scratch, width, height, r);
    boxVertical(scratch, pixels, width, height, r);
  }
}
