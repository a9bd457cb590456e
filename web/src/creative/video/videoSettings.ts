// The rules of the "Video settings" dialog: App Store video formats and their labels,
// Google Play resolutions and ad format copies.
import type { AssetSpecifications, Spec } from "../../shared/sync/syncSource";
import { APP_STORE_PLACEMENTS, type CreativeVideoDocument, type VideoPurpose } from "../videoDocument";

export const PLAY_RESOLUTIONS = [
  { label: "Full HD (1920 × 1080)", width: 1920, height: 1080 },
  { label: "HD (1280 × 720)", width: 1280, height: 720 },
] as const;

export const AD_FORMATS = [
  { label: "Vertical (9:16)", width: 1080, height: 1920 },
  { label: "Square (1:1)", width: 1080, height: 1080 },
  { label: "Landscape (16:9)", width: 1920, height: 1080 },
] as const;

export interface AppleFormat {
  specId: string;
  width: number;
  height: number;
  shortName?: string;
}

/** The video specifications the reference data maps to the placement of a purpose. */
export function appleVideoFormats(specs: AssetSpecifications, purpose: VideoPurpose): AppleFormat[] {
  const type = specs.placementTypes.find((t) => t.placementTypeId === APP_STORE_PLACEMENTS[purpose]);
  const ids = new Set((type?.specMappings ?? []).flatMap((m) => m.specs ?? []));
  return (specs.videoSpecs ?? [])
    .filter((s) => ids.has(s.specId) && s.dimensions?.minWidth && s.dimensions?.minHeight)
    .map((s: Spec & { shortName?: string }) => ({
      specId: s.specId,
      width: s.dimensions!.minWidth!,
      height: s.dimensions!.minHeight!,
      ...(s.shortName ? { shortName: s.shortName } : {}),
    }));
}

const DEVICES: Record<string, string> = {
  "886x1920": "iPhone",
  "1080x1920": 'iPhone 5.5"',
  "1200x1600": "iPad",
  "900x1200": "iPad",
};
const RATIOS: [number, string][] = [
  [1, "1:1"],
  [4 / 3, "4:3"],
  [3 / 2, "3:2"],
  [16 / 9, "16:9"],
  [1920 / 886, "19.5:9"],
  [21 / 9, "21:9"],
];

function baseLabel({ width: w, height: h }: AppleFormat): string {
  const shape = w === h ? "Square" : w > h ? "Landscape" : "Portrait";
  const long = Math.max(w, h);
  const short = Math.min(w, h);
  const device = DEVICES[`${short}x${long}`];
  if (device && long < 3000) return `${device}, ${shape.toLowerCase()} (${w} × ${h})`;
  let best = RATIOS[0]!;
  for (const entry of RATIOS) if (Math.abs(entry[0] - long / short) < Math.abs(best[0] - long / short)) best = entry;
  const ratio = shape === "Portrait" ? best[1].split(":").reverse().join(":") : best[1];
  return `${shape} ${ratio} (${w} × ${h})`;
}

/** The label of a format; formats that would read alike are told apart by their short names. */
export function appleFormatLabel(format: AppleFormat, all: readonly AppleFormat[]): string {
  const label = baseLabel(format);
  const twin = all.some((other) => other !== format && baseLabel(other) === label);
  return twin && format.shortName ? `${label} · ${format.shortName.replace(/_/g, " ").toLowerCase()}` : label;
}

/** An ad video in another format: a new video (unbound) named "… Copy". */
export function formatCopy(doc: CreativeVideoDocument, name: string, size: { width: number; height: number }) {
  return {
    document: { ...doc, width: size.width, height: size.height },
    name: `${name} Copy`,
  };
}
