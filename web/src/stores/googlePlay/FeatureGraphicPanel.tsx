// The feature graphic of the active language: shown, designed, or uploaded from a PNG or JPEG file
// of exactly 1024 × 500 pixels.
import type { ChangeEvent } from "react";
import type { PlayFeatureGraphic } from "../../backend/storeRecords";
import { Button } from "../../kit/Button";
import { FileButton } from "../../kit/controls";
import { sha256Hex } from "../publishHashes";
import type { StoreBackend } from "../../shared/stores/storeBackend";
import type { StorageFunctions, uploadToStorage } from "../../uploads/r2Uploads";
import "./googlePlay.css";

export const FEATURE_GRAPHIC_WIDTH = 1024;
export const FEATURE_GRAPHIC_HEIGHT = 500;
export const UNREADABLE_IMAGE = "The selected file is not a readable image";
export const WRONG_GRAPHIC_SIZE = "The feature graphic must be exactly 1024 × 500";

export type ImageMeasurer = (file: Blob, svg: boolean) => Promise<{ width: number; height: number }>;

export interface FeatureGraphicUpload {
  backend: Pick<StoreBackend, "registerAsset">;
  storage: StorageFunctions;
  upload: typeof uploadToStorage;
  measure: ImageMeasurer;
  projectId: string;
  locale: string;
  file: File;
}

/** Checks the file's size, stages it unoptimised and registers it as the language's feature graphic. */
export async function uploadFeatureGraphic({ backend, storage, upload, measure, projectId, locale, file }: FeatureGraphicUpload): Promise<string> {
  let size: { width: number; height: number };
  try {
    size = await measure(file, false);
  } catch {
    throw new Error(UNREADABLE_IMAGE);
  }
  if (size.width !== FEATURE_GRAPHIC_WIDTH || size.height !== FEATURE_GRAPHIC_HEIGHT) throw new Error(WRONG_GRAPHIC_SIZE);
  const checksum = await sha256Hex(file);
  const stored = await upload(storage, {
    projectId,
    fileName: `feature-graphic-${locale}.png`,
    mimeType: file.type || "image/png",
    body: file,
    optimize: false,
  });
  return backend.registerAsset({
    projectId,
    objectKey: stored.objectKey,
    kind: "image",
    locale,
    displayType: "PLAY_FEATURE_GRAPHIC",
    mimeType: stored.mimeType,
    size: stored.size,
    fileName: stored.fileName,
    width: size.width,
    height: size.height,
    checksum,
  });
}

export function FeatureGraphicPanel({
  graphic,
  busy,
  disabled,
  onDesign,
  onFile,
}: {
  graphic: PlayFeatureGraphic | undefined;
  busy: boolean;
  disabled: boolean;
  onDesign: () => void;
  onFile: (file: File) => void;
}) {
  const picked = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file) onFile(file);
  };
  const shown = graphic?.url ?? null;
  return (
    <section className="st-panel" aria-label="Feature graphic">
      <header className="st-panel-head">
        <h3>Feature graphic</h3>
      </header>
      <p className="st-hint">1024 × 500, shown at the top of your listing.</p>
      {shown ? (
        <img className="st-feature-graphic" src={shown} alt="Feature graphic" />
      ) : (
        <button type="button" className="st-feature-graphic st-feature-graphic-empty" onClick={onDesign}>
          Design
        </button>
      )}
      <div className="st-device-actions">
        {shown && (
          <Button size="sm" variant="secondary" onClick={onDesign}>
            Design
          </Button>
        )}
        {busy || disabled ? (
          <Button size="sm" variant="secondary" disabled loading={busy}>
            {shown ? "Replace with a file" : "Upload"}
          </Button>
        ) : (
          <FileButton className="tv-btn tv-btn-secondary tv-btn-sm" accept="image/png,image/jpeg" inputTestId="feature-graphic-file" onChange={picked}>
            {shown ? "Replace with a file" : "Upload"}
          </FileButton>
        )}
      </div>
    </section>
  );
}
