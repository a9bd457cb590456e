import type { PlatformMix } from "../shared/design/targets";
import type { IconStyle } from "./iconCanvas";

/** One rendered picture of an icon container: its pixel size and PNG bytes. */
export interface SizedPng {
  size: number;
  png: Uint8Array;
}

/** A Windows icon: header, one directory entry per picture, then the PNGs back to back. */
export function writeIco(images: readonly SizedPng[]): Uint8Array {
  const headerLength = 6 + 16 * images.length;
  const total = images.reduce((sum, i) => sum + i.png.length, headerLength);
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  view.setUint16(0, 0, true);
  view.setUint16(2, 1, true);
  view.setUint16(4, images.length, true);
  let offset = headerLength;
  images.forEach((image, i) => {
    const entry = 6 + 16 * i;
    const edge = image.size >= 256 ? 0 : image.size;
    out[entry] = edge;
    out[entry + 1] = edge;
    out[entry + 2] = 0;
    out[entry + 3] = 0;
    view.setUint16(entry + 4, 1, true);
    view.setUint16(entry + 6, 32, true);
    view.setUint32(entry + 8, image.png.length, true);
    view.setUint32(entry + 12, offset, true);
    out.set(image.png, offset);
    offset += image.png.length;
  });
  return out;
}

/** The element types of a Mac icon, in file order, with the pixel size each holds. */
export const ICNS_TYPES: readonly [type: string, size: number][] = [
  ["icp4", 16],
  ["icp5", 32],
  ["ic11", 32],
  ["ic12", 64],
  ["ic07", 128],
  ["ic08", 256],
  ["ic13", 256],
  ["ic09", 512],
  ["ic14", 512],
  ["ic10", 1024],
];

/** A Mac icon: "icns" and the file length, then one element per type whose size was rendered. */
export function writeIcns(images: readonly SizedPng[]): Uint8Array {
  const bySize = new Map(images.map((i) => [i.size, i.png]));
  const elements = ICNS_TYPES.flatMap(([type, size]) => {
    const png = bySize.get(size);
    return png ? [{ type, png }] : [];
  });
  const total = elements.reduce((sum, e) => sum + 8 + e.png.length, 8);
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  const ascii = (text: string, at: number) => {
    for (let i = 0; i < 4; i++) out[at + i] = text.charCodeAt(i);
  };
  ascii("icns", 0);
  view.setUint32(4, total, false);
  let offset = 8;
  for (const e of elements) {
    ascii(e.type, offset);
    view.setUint32(offset + 4, 8 + e.png.length, false);
    out.set(e.png, offset + 8);
    offset += 8 + e.png.length;
  }
  return out;
}

/** The project name as a file-name stem: ASCII letters, digits, "_" and "-"; "app" when nothing is left. */
export function fileStem(name: string): string {
  const stem = name
    .trim()
    .replace(/[^A-Za-z0-9_-]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return stem === "" ? "app" : stem;
}

export type IconFormatId = "png" | "icns" | "ico";

export interface IconFormat {
  id: IconFormatId;
  label: string;
  kind: "mobile" | "desktop";
  sizes: readonly number[];
  style: IconStyle;
}

export const ICON_FORMATS: readonly IconFormat[] = [
  { id: "png", label: "iOS and Android (PNG)", kind: "mobile", sizes: [1024, 512, 192, 180, 144, 96, 72, 48], style: "store" },
  { id: "icns", label: "Mac (.icns)", kind: "desktop", sizes: [16, 32, 64, 128, 256, 512, 1024], style: "mac" },
  { id: "ico", label: "Windows (.ico)", kind: "desktop", sizes: [16, 24, 32, 48, 64, 256], style: "square" },
];

/** The formats a project's device mix offers. */
export function offeredFormats(mix: PlatformMix): IconFormat[] {
  return ICON_FORMATS.filter((f) => mix === "both" || f.kind === mix);
}

export interface ExportedFile {
  name: string;
  blob: Blob;
}

/** The files of one format, drawn by `render` (address, size, style → PNG). */
export async function iconExportFiles(
  format: IconFormat,
  url: string,
  projectName: string,
  render: (url: string, size: number, style: IconStyle) => Promise<Blob>,
): Promise<ExportedFile[]> {
  const stem = fileStem(projectName);
  const rendered: SizedPng[] = [];
  const blobs: Blob[] = [];
  for (const size of format.sizes) {
    const blob = await render(url, size, format.style);
    blobs.push(blob);
    rendered.push({ size, png: new Uint8Array(await blob.arrayBuffer()) });
  }
  if (format.id === "png") return format.sizes.map((size, i) => ({ name: `${stem}-app-icon-${size}.png`, blob: blobs[i]! }));
  if (format.id === "ico") return [{ name: `${stem}.ico`, blob: new Blob([writeIco(rendered) as BlobPart], { type: "image/x-icon" }) }];
  return [{ name: `${stem}.icns`, blob: new Blob([writeIcns(rendered) as BlobPart], { type: "image/icns" }) }];
}
