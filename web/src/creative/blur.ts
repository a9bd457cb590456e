// Blurring pictures: the canvas blur filter where the browser applies it, else repeated
// halving and scaling back up, which gives a comparable soft picture.

let filterWorks: boolean | undefined;

/** Whether the canvas blur filter applies (tested once: a blurred square must spread past its edge). */
export function blurFilterWorks(): boolean {
  if (filterWorks !== undefined) return filterWorks;
  const canvas = Object.assign(document.createElement("canvas"), { width: 16, height: 16 });
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return (filterWorks = false);
  ctx.filter = "blur(3px)";
  ctx.fillStyle = "#000000";
  ctx.fillRect(4, 4, 8, 8);
  return (filterWorks = ctx.getImageData(2, 8, 1, 1).data[3]! > 0);
}

/** Halving steps of the fallback blur for a radius in pixels. */
export function fallbackSteps(radius: number): number {
  return Math.min(8, Math.max(1, Math.round(Math.log2(Math.max(2, radius)))));
}

type Source = HTMLCanvasElement | HTMLImageElement | ImageBitmap;

/** A canvas of the source's size holding it blurred by a radius in pixels; null without a 2D context. */
export function blurredCopy(source: Source, radius: number, useFilter = blurFilterWorks()): HTMLCanvasElement | null {
  const out = Object.assign(document.createElement("canvas"), { width: source.width, height: source.height });
  const ctx = out.getContext("2d");
  if (!ctx) return null;
  if (useFilter) {
    ctx.filter = `blur(${radius}px)`;
    ctx.drawImage(source, 0, 0);
    return out;
  }
  const sizes: [number, number][] = [[source.width, source.height]];
  for (let i = 0; i < fallbackSteps(radius); i++) {
    const [w, h] = sizes[sizes.length - 1]!;
    if (w <= 1 && h <= 1) break;
    sizes.push([Math.max(1, Math.round(w / 2)), Math.max(1, Math.round(h / 2))]);
  }
  const work = Object.assign(document.createElement("canvas"), { width: source.width, height: source.height });
  const w2 = work.getContext("2d");
  if (!w2) return null;
  for (const c of [ctx, w2]) {
    c.imageSmoothingEnabled = true;
    c.imageSmoothingQuality = "high";
  }
  // Down into the work canvas, each step from the previous one, then back up the same steps.
  w2.drawImage(source, 0, 0, sizes[1]![0], sizes[1]![1]);
  for (let i = 2; i < sizes.length; i++) {
    const [pw, ph] = sizes[i - 1]!;
    const [w, h] = sizes[i]!;
    ctx.clearRect(0, 0, out.width, out.height);
    ctx.drawImage(work, 0, 0, pw, ph, 0, 0, w, h);
    w2.clearRect(0, 0, work.width, work.height);
    w2.drawImage(out, 0, 0, w, h, 0, 0, w, h);
  }
  for (let i = sizes.length - 1; i > 0; i--) {
    const [w, h] = sizes[i]!;
    const [uw, uh] = sizes[i - 1]!;
    ctx.clearRect(0, 0, out.width, out.height);
    ctx.drawImage(work, 0, 0, w, h, 0, 0, uw, uh);
    if (i > 1) {
      w2.clearRect(0, 0, work.width, work.height);
      w2.drawImage(out, 0, 0, uw, uh, 0, 0, uw, uh);
    }
  }
  return out;
}
