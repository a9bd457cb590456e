// The two installer background pictures: the full size tagged as 144 pixels per inch, and 660 × 400.
import { renderStill, type UrlLookup } from "../artboardRenderer";
import { artboardInLanguage } from "../document";
import { bytesToBase64, EXPORT_DPI, setPngResolution } from "../imageExport";
import type { Artboard } from "../../shared/design/schema";
import { INSTALLER_WINDOW } from "../../shared/design/targets";
import type { InstallerPictures } from "./installer";

export async function installerPictures(artboard: Artboard, locale: string, primaryLocale: string, urls: UrlLookup): Promise<InstallerPictures> {
  const shown = artboardInLanguage(artboard, locale, primaryLocale);
  const full = new Uint8Array(await (await renderStill(shown, urls, { format: "png" })).arrayBuffer());
  const small = new Uint8Array(await (await renderStill(shown, urls, { format: "png", size: { ...INSTALLER_WINDOW.window } })).arrayBuffer());
  return { retina: bytesToBase64(setPngResolution(full, EXPORT_DPI)), standard: bytesToBase64(small) };
}
