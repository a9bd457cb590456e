// The font families designs may name. Twelve come from the @fontsource-variable npm packages and
// are bundled by the web build, so the window never fetches a font; Arial and Courier New resolve
// to the metric-compatible Liberation fonts (Debian's fonts-liberation2), Georgia to the generic serif.
// The @font-face rules come with this module, so they load with the views that draw designs; the
// page's first style sheet has only Inter, the interface's own font (main.tsx).
import "@fontsource-variable/inter";
import "@fontsource-variable/manrope";
import "@fontsource-variable/jetbrains-mono";
import "@fontsource-variable/dm-sans";
import "@fontsource-variable/figtree";
import "@fontsource-variable/montserrat";
import "@fontsource-variable/work-sans";
import "@fontsource-variable/space-grotesk";
import "@fontsource-variable/outfit";
import "@fontsource-variable/playfair-display";
import "@fontsource-variable/lora";
import "@fontsource-variable/fraunces";

const BUNDLED: Record<string, string> = {
  Inter: "sans-serif",
  Manrope: "sans-serif",
  "JetBrains Mono": "monospace",
  "DM Sans": "sans-serif",
  Figtree: "sans-serif",
  Montserrat: "sans-serif",
  "Work Sans": "sans-serif",
  "Space Grotesk": "sans-serif",
  Outfit: "sans-serif",
  "Playfair Display": "serif",
  Lora: "serif",
  Fraunces: "serif",
};

const SYSTEM: Record<string, string> = {
  Arial: "Arial, 'Liberation Sans', sans-serif",
  "Courier New": "'Courier New', 'Liberation Mono', monospace",
  Georgia: "Georgia, serif",
};

/** Families offered in the editors, in menu order. */
export const DESIGN_FONT_FAMILIES: readonly string[] = [...Object.keys(BUNDLED), ...Object.keys(SYSTEM)];

/** The CSS font-family list that draws a design's family. */
export function fontStack(family: string): string {
  const generic = BUNDLED[family];
  if (generic) return `'${family} Variable', '${family}', ${generic}`;
  return SYSTEM[family] ?? `'${family.replace(/'/g, "")}', sans-serif`;
}
