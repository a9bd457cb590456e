// The installer background as exported files: the standard and the retina picture.
import type { ExportFile } from "../../shared/media/exportImages";
import type { DesignDocument } from "../../shared/design/schema";
import { installerPictures } from "./installerPictures";
import type { UrlLookup } from "../artboardRenderer";



export async function installerFiles(document: DesignDocument, locale: string, urls: UrlLookup): Promise<ExportFile[]> {
  const pictures = await installerPictures(document.artboards[0]!, locale, document.locale, urls);
  const blob = (base64: string) => new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" });
  return [
    { name: "background.png", blob: blob(pictures.standard) },
    { name: "background@2x.png", blob: blob(pictures.retina) },
  ];
}
