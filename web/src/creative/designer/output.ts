// Screenshot files of a design: which artboards, under which names, in which format.
import type { BackendClient } from "../../backend/client";
import { renderStills, type UrlLookup } from "../artboardRenderer";
import { artboardInLanguage } from "../document";
import { JPEG_EXPORT_QUALITY } from "../imageExport";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { safeExportName, type ExportFile } from "../../shared/media/exportImages";

export type ExportFormat = "png" | "jpeg";

export const exportFormatOf = (target: DesignTarget): ExportFormat => target.exportFormat ?? "jpeg";
export const downloadLabel = (target: DesignTarget) => `Download files (${exportFormatOf(target) === "png" ? "PNG" : "JPG"})`;

/** The artboards to export with their file names: included ones by place, skipped ones as spares. */
export function screenshotFileNames(projectName: string, artboards: readonly Artboard[], checked: readonly string[], format: ExportFormat): { artboard: Artboard; name: string }[] {
  const chosen = checked.length > 0 ? artboards.filter((a) => checked.includes(a.id)) : artboards.filter((a) => !a.excluded);
  const included = artboards.filter((a) => !a.excluded);
  const extension = format === "png" ? "png" : "jpg";
  return chosen.map((artboard) => {
    const place = artboard.excluded ? `spare-${artboards.indexOf(artboard) + 1}` : String(included.indexOf(artboard) + 1);
    return { artboard, name: safeExportName(`${projectName}-${place}-${artboard.name}.${extension}`) };
  });
}

export async function screenshotFiles(
  projectName: string,
  doc: DesignDocument,
  locale: string,
  checked: readonly string[],
  target: DesignTarget,
  urls: UrlLookup,
): Promise<ExportFile[]> {
  const format = exportFormatOf(target);
  const chosen = screenshotFileNames(projectName, doc.artboards, checked, format);
  const shown = chosen.map(({ artboard }) => artboardInLanguage(artboard, locale, doc.locale));
  const blobs = await renderStills(shown, urls, { format, quality: JPEG_EXPORT_QUALITY });
  return chosen.map(({ name }, i) => ({ name, blob: blobs[i]! }));
}

/** Inside the desktop app, the project's publishing identity is made and locked before screenshots are exported. */
export async function lockPublishingIdentity(backend: BackendClient, projectId: string): Promise<void> {
  await backend.mutation("pages:ensurePublishingIdentity", { projectId });
  await backend.mutation("pages:lockIdentity", { projectId });
}
