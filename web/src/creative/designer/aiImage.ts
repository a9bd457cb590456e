// Checks around generated pictures: the output size a picture is asked for, whether the answer
// fits the artboard, and whether the artboard is still the one it was made for.

/** The 16-multiple size nearest the requested aspect within the model's pixel and ratio range. */
export function outputSize(w: number, h: number): { width: number; height: number; text: string } {
  if (!(w > 0) || !(h > 0)) throw new Error("An output size needs a positive width and height");
  const ratio = w / h;
  let best: { key: [number, number, number]; width: number; height: number } | null = null;
  for (let width = 16; width <= 3840; width += 16) {
    const exact = (width * h) / w;
    for (const height of new Set([Math.floor(exact / 16) * 16, Math.ceil(exact / 16) * 16])) {
      if (height < 16 || height > 3840) continue;
      const pixels = width * height;
      const aspect = width / height;
      if (pixels < 650_000 || pixels > 8_300_000 || aspect < 1 / 3 || aspect > 3) continue;
      const key: [number, number, number] = [Math.round((Math.abs(aspect - ratio) / ratio) * 1_000_000), width >= w && height >= h ? 0 : 1, pixels];
      if (!best || key[0] < best.key[0] || (key[0] === best.key[0] && (key[1] < best.key[1] || (key[1] === best.key[1] && key[2] < best.key[2])))) {
        best = { key, width, height };
      }
    }
  }
  if (!best) throw new Error(`gpt-image-2 cannot render a ${w}×${h} image`);
  return { width: best.width, height: best.height, text: `${best.width}x${best.height}` };
}

/** Refuses a picture whose aspect differs from the artboard's by more than 2 %. */
export function checkGeneratedAspect(picture: { width: number; height: number }, artboard: { width: number; height: number }): void {
  const wanted = artboard.width / artboard.height;
  if (Math.abs(picture.width / picture.height - wanted) / wanted > 0.02) {
    throw new Error(`OpenAI returned ${picture.width}×${picture.height}, which does not match the requested ${artboard.width}×${artboard.height} aspect ratio`);
  }
}

export const ARTBOARD_CHANGED = "This artboard changed during generation. Run AI Enhance again on the latest version.";

/** Refuses a result for an artboard that is gone or was edited while the picture was made. */
export function checkStillCurrent(artboards: readonly { id: string; revision: number }[], target: { artboardId: string; revision: number }): void {
  const now = artboards.find((a) => a.id === target.artboardId);
  if (!now || now.revision !== target.revision) throw new Error(ARTBOARD_CHANGED);
}
