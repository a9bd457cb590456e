// Refreshing a Google Play listing into the project: the native pull, every image mirrored into
// the project's assets three at a time, the snapshot stored, and the sync run that records it.
import type { CommandOperations } from "../../native/operations";
import type { PlayImageType, PlayPullResult, PlayRemoteImage } from "../../native/types";
import { base64ToBytes, mapLimited, PULL_CONCURRENCY } from "../ascPull";
import { sha256Hex } from "../publishHashes";
import { publishErrorText } from "../publishRules";
import type { StoreBackend } from "../../shared/stores/storeBackend";
import { thumbnailFields, uploadToStorage, type StorageFunctions } from "../../uploads/r2Uploads";

/** The asset display type of a Google Play image type. */
export function playDisplayType(imageType: PlayImageType | string): string {
  if (imageType === "phoneScreenshots") return "PLAY_PHONE";
  if (imageType === "featureGraphic") return "PLAY_FEATURE_GRAPHIC";
  return imageType;
}

export const mirroredFileName = (image: Pick<PlayRemoteImage, "locale" | "imageType" | "order">) =>
  `${image.locale}-${image.imageType}-${image.order + 1}.png`;

const counted = (n: number, noun: string) => `${n} ${noun}${n === 1 ? "" : "s"}`;

/** The run's summary and the editor's notice after a refresh; skipped images count too. */
export function playPullSummaries(languages: number, images: number): { run: string; message: string } {
  const what = `${counted(languages, "language")} and ${counted(images, "image")}`;
  return { run: `${what} pulled from Google Play`, message: `Pulled ${what} from Google Play.` };
}

export interface PlayPullDeps {
  commands: Pick<CommandOperations, "pullPlayProject" | "downloadPlayImage">;
  backend: StoreBackend;
  storage: StorageFunctions;
  upload?: typeof uploadToStorage;
  projectId: string;
  credentialId: string;
  packageName: string;
  onProgress?: (done: number, total: number) => void;
}

interface MirroredImage {
  id: string;
  locale: string;
  imageType: string;
  sha256?: string;
  order: number;
  assetId: string;
}

async function mirrorImage(deps: PlayPullDeps, image: PlayRemoteImage, pulledAt: number): Promise<MirroredImage | null> {
  const base64 = await deps.commands.downloadPlayImage({ credentialId: deps.credentialId, url: image.url ?? "" });
  if (!base64) return null;
  const bytes = base64ToBytes(base64);
  const checksum = image.sha256 ?? (await sha256Hex(bytes));
  const stored = await (deps.upload ?? uploadToStorage)(deps.storage, {
    projectId: deps.projectId,
    fileName: mirroredFileName(image),
    mimeType: "image/png",
    body: new Blob([bytes], { type: "image/png" }),
    thumbnail: true,
  });
  const assetId = await deps.backend.registerPlayImage({
    projectId: deps.projectId,
    objectKey: stored.objectKey,
    playImageId: image.id,
    locale: image.locale,
    displayType: playDisplayType(image.imageType),
    mimeType: stored.mimeType,
    size: stored.size,
    fileName: stored.fileName,
    order: image.order,
    width: 0,
    height: 0,
    checksum,
    remoteLastSeenAt: pulledAt,
    ...thumbnailFields(stored),
  });
  return {
    id: image.id,
    locale: image.locale,
    imageType: image.imageType,
    ...(image.sha256 !== undefined ? { sha256: image.sha256 } : {}),
    order: image.order,
    assetId,
  };
}

export interface PlayPullOutcome {
  result: PlayPullResult;
  locales: string[];
  summaries: { run: string; message: string };
}

/** Pulls the app's listing and images into the project and records the run. */
export async function pullPlayListing(deps: PlayPullDeps): Promise<PlayPullOutcome> {
  const { backend, projectId } = deps;
  const runId = await backend.createRun({ projectId, kind: "pull", provider: "google_play" });
  try {
    await backend.updateRun({ syncRunId: runId, status: "running", summary: "Reading Google Play metadata and images" });
    const result = await deps.commands.pullPlayProject({ credentialId: deps.credentialId, packageName: deps.packageName });
    const total = result.images.length;
    let done = 0;
    deps.onProgress?.(0, total);
    const mirrored = (
      await mapLimited(result.images, PULL_CONCURRENCY, async (image) => {
        const record = await mirrorImage(deps, image, result.pulledAt);
        deps.onProgress?.(++done, total);
        return record;
      })
    ).filter((r): r is MirroredImage => r !== null);
    await backend.pruneStaleStoreMirrors({
      projectId,
      origin: "play",
      pulledAt: result.pulledAt,
      scopes: mirrored.map((m) => ({ locale: m.locale, displayType: playDisplayType(m.imageType) })),
    });
    await backend.applyPlayPull({
      projectId,
      fingerprint: result.fingerprint,
      pulledAt: result.pulledAt,
      localizations: result.localizations.map((l) => ({ listing: l.listing, images: mirrored.filter((m) => m.locale === l.listing.locale) })),
    });
    const locales = result.localizations.map((l) => l.listing.locale);
    const summaries = playPullSummaries(locales.length, total);
    await backend.updateRun({ syncRunId: runId, status: "completed", summary: summaries.run });
    return { result, locales, summaries };
  } catch (error) {
    await backend.updateRun({ syncRunId: runId, status: "failed", error: publishErrorText(error) }).catch(() => {});
    throw error;
  }
}
