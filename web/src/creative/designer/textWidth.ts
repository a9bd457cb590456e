// How wide the page draws a line of text: for laying out a row before it is drawn (what fits over a
// narrow artboard plate), measured on one shared canvas in the page's own font.
import { useEffect, useState, type RefObject } from "react";

let context: CanvasRenderingContext2D | null | undefined;

function canvasContext(): CanvasRenderingContext2D | null {
  if (context === undefined) {
    try {
      context = document.createElement("canvas").getContext("2d");
    } catch {
      context = null;
    }
  }
  return context;
}

/** The width of `text` in the CSS font `font` ("700 12px Inter"), or a close guess where the page has no canvas text. */
export function textWidth(text: string, font: string): number {
  const ctx = canvasContext();
  if (!ctx) return text.length * 0.6 * (Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1]) || 12);
  ctx.font = font;
  return ctx.measureText(text).width;
}

type Measure = (text: string, weight: number) => number;

/** Measures texts at `size` px in the family `element` is drawn in, each text once. */
function measurer(element: HTMLElement | null, size: number): Measure {
  const family = getComputedStyle(element ?? document.documentElement).fontFamily || "sans-serif";
  const known = new Map<string, number>();
  return (text, weight) => {
    const key = `${weight}|${text}`;
    let width = known.get(key);
    if (width === undefined) {
      width = textWidth(text, `${weight} ${size}px ${family}`);
      known.set(key, width);
    }
    return width;
  };
}

/**
 * Measures texts at `size` px in the font family that `within` is drawn in (the page's until it is
 * mounted), afresh whenever the page's web fonts finish loading: a font that came since draws the
 * same text at a new width.
 */
export function useTextWidth(within: RefObject<HTMLElement | null>, size: number): Measure {
  const [measure, setMeasure] = useState<{ run: Measure }>(() => ({ run: measurer(null, size) }));
  useEffect(() => {
    let live = true;
    const renew = () => live && setMeasure({ run: measurer(within.current, size) });
    renew();
    const fonts = document.fonts as FontFaceSet | undefined;
    fonts?.addEventListener?.("loadingdone", renew);
    void fonts?.ready?.then(renew);
    return () => {
      live = false;
      fonts?.removeEventListener?.("loadingdone", renew);
    };
  }, [within, size]);
  return measure.run;
}
