import { hasNativeBridge } from "../../native/bridge";
import { base64Utf8, invokeCommand } from "../../native/invoke";
import { writeExportFile } from "../../native/rawCommands";

/** One file of an export: the name to write and its content. */
export interface ExportFile {
  name: string;
  blob: Blob;
}

/** What an export did: how many files, and the folder (null when they went to browser downloads). */
export interface ExportOutcome {
  saved: number;
  folder: string | null;
}

/** Awaited before each file is written (a caller's progress step, for example). */
export type BeforeEachFile = () => Promise<void>;

/** The image quality that callers pass when they encode images for export. */
export const exportQuality = 0.95;

const DOWNLOAD_SPACING_MS = 120;
const OBJECT_URL_LIFETIME_MS = 1000;

/** Standard base64 of the text's UTF-8 bytes, as the export headers carry names and folders. */
export const utf8Base64 = base64Utf8;

/** A name safe for the file system: no path or reserved characters, no dot runs, no leading dots. */
export function safeExportName(text: string): string {
  const cleaned = text
    .replace(/[/\\:*?"<>|]+/g, "-")
    .replace(/\.{2,}/g, ".")
    .replace(/^[-.\s]+/, "")
    .replace(/[-\s]+$/, "");
  return cleaned === "" ? "export" : cleaned;
}

/** Starts a browser download of the blob under the name. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}

/** Writes the files one after the other; the first failure rejects, files written before it stay. */
export async function writeExportFiles(folder: string, files: readonly ExportFile[], beforeEach?: BeforeEachFile): Promise<void> {
  for (const file of files) {
    if (beforeEach) await beforeEach();
    await writeExportFile(await file.blob.arrayBuffer(), folder, file.name);
  }
}

/**
 * Saves the files into a folder the user chooses. Outside the application the files go to browser
 * downloads, spaced 120 ms apart. Null when there was nothing to save or the user cancelled.
 */
export async function saveExportsToFolder(files: readonly ExportFile[], beforeEach?: BeforeEachFile): Promise<ExportOutcome | null> {
  if (files.length === 0) return null;
  if (!hasNativeBridge()) {
    files.forEach((file, i) => setTimeout(() => downloadBlob(file.blob, file.name), i * DOWNLOAD_SPACING_MS));
    return { saved: files.length, folder: null };
  }
  const folder = await invokeCommand<string | null>("choose_export_folder");
  if (folder == null) return null;
  await writeExportFiles(folder, files, beforeEach);
  return { saved: files.length, folder };
}

/** Saves the files into Downloads/Talvoy/<parts...>, each part made safe. Inside the application only. */
export async function saveExportsToDownloads(
  parts: readonly string[],
  files: readonly ExportFile[],
  beforeEach?: BeforeEachFile,
): Promise<ExportOutcome> {
  const folder = await invokeCommand<string>("use_downloads_export_folder", { parts: parts.map(safeExportName) });
  await writeExportFiles(folder, files, beforeEach);
  return { saved: files.length, folder };
}
