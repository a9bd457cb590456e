// One designed screenshot made ready for a publish plan: rendered, hashed, staged unoptimised and
// registered with the run, whose signed address the native side downloads it from.
import type { Artboard } from "../shared/design/schema";
import type { DesignTarget } from "../shared/design/targets";
import type { StorageFunctions, uploadToStorage } from "../uploads/r2Uploads";
import type { DesignServices } from "./designServices";
import { designSourceHash, sha256Hex, type SourceAsset } from "./publishHashes";
import { fileSlug, publishErrorText } from "./publishRules";
import type { StoreBackend } from "../shared/stores/storeBackend";

export interface StagedScreenshot {
  locale: string;
  url: string;
  fileName: string;
  checksum: string;
  order: number;
  width: number;
  height: number;
  sourceHash: string;
}

export interface StageScreenshotInput {
  design: Pick<DesignServices, "renderPng">;
  upload: typeof uploadToStorage;
  storage: StorageFunctions;
  backend: Pick<StoreBackend, "registerArtifact">;
  projectId: string;
  projectName: string;
  runId: string;
  target: DesignTarget;
  locale: string;
  /** The screenshot's place within its device and language, from 0. */
  index: number;
  artboard: Artboard;
  urls: Readonly<Record<string, string>>;
  sourceAssets: readonly SourceAsset[];
}

export async function stageScreenshot(input: StageScreenshotInput): Promise<StagedScreenshot> {
  const { target, locale, index, artboard, projectId } = input;
  const what = `${target.label} ${locale} screenshot ${index + 1}`;
  let png: Blob;
  try {
    png = await input.design.renderPng(artboard, input.urls);
  } catch (e) {
    throw new Error(`Could not render ${what}: ${publishErrorText(e)}`, { cause: e });
  }
  const checksum = await sha256Hex(png);
  const fileName = `${fileSlug(input.projectName)}-${target.id}-${locale}-${index + 1}.png`;
  let stored;
  try {
    stored = await input.upload(input.storage, { projectId, fileName, mimeType: "image/png", body: png, optimize: false });
  } catch (e) {
    throw new Error(`Could not stage ${what}: ${publishErrorText(e)}`, { cause: e });
  }
  const { url } = await input.backend.registerArtifact({
    projectId,
    syncRunId: input.runId,
    objectKey: stored.objectKey,
    locale,
    displayType: target.slot,
    order: index,
    width: target.width,
    height: target.height,
    mimeType: "image/png",
    size: stored.size,
    checksum,
  });
  if (!url) throw new Error("Could not create a signed publish artifact URL");
  return {
    locale,
    url,
    fileName,
    checksum,
    order: index,
    width: target.width,
    height: target.height,
    sourceHash: await designSourceHash({ slot: target.slot, locale, artboard, assets: input.sourceAssets }),
  };
}
