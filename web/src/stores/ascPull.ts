// Pulling an App Store listing into the project: the native pull, the screenshots copied into
// project assets three at a time, the drafts merged, and the sync run that records it all.
import type { SnapshotScreenshot } from "../backend/storeRecords";
import type { CommandOperations } from "../native/operations";
import type { AscPullResult, RemoteScreenshot } from "../native/types";
import { thumbnailFields, uploadToStorage, type StorageFunctions } from "../uploads/r2Uploads";
import { publishErrorText } from "./publishRules";
import type { StoreBackend } from "../shared/stores/storeBackend";

export const PULL_CONCURRENCY = 3;

/** Runs `work` over the items with at most `limit` in flight; results keep the items' order. */
export async function mapLimited<T, R>(items: readonly T[], limit: number, work: (item: T, index: number) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index]!, index);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The sync run's summary and the editor's message after a pull. */
export function pullSummaries(languages: number, screenshots: number): { run: string; message: string } {
  if (screenshots === 0) {
    return {
      run: `${counted(languages, "localization", "localizations")} pulled; no 6.9-inch screenshots found`,
      message: `Pulled ${counted(languages, "localization", "localizations")}. No 6.9-inch screenshots were found in this App Store version.`,
    };
  }
  const what = `${counted(languages, "language", "languages")} and ${counted(screenshots, "screenshot", "screenshots")}`;
  return { run: `${what} pulled`, message: `Pulled ${what}.` };
}

export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export interface PullDeps {
  commands: Pick<CommandOperations, "pullAscProject" | "downloadAscScreenshot">;
  backend: StoreBackend;
  storage: StorageFunctions;
  upload?: typeof uploadToStorage;
  projectId: string;
  credentialId: string;
  appId: string;
  versionId: string;
  onStage?: (stage: "listing" | "screenshots") => void;
  onProgress?: (done: number, total: number) => void;
}

export interface PullOutcome {
  result: AscPullResult;
  locales: string[];
  summaries: { run: string; message: string };
  conflicted: string[];
}

async function copyScreenshot(deps: PullDeps, shot: RemoteScreenshot, pulledAt: number): Promise<SnapshotScreenshot> {
  const base64 = await deps.commands.downloadAscScreenshot({ credentialId: deps.credentialId, url: shot.downloadUrl });
  const body = new Blob([base64ToBytes(base64)], { type: "image/png" });
  const stored = await (deps.upload ?? uploadToStorage)(deps.storage, {
    projectId: deps.projectId,
    fileName: shot.fileName,
    mimeType: "image/png",
    body,
    thumbnail: true,
  });
  const assetId = await deps.backend.registerAscScreenshot({
    projectId: deps.projectId,
    objectKey: stored.objectKey,
    ascScreenshotId: shot.id,
    locale: shot.locale,
    displayType: shot.displayType,
    mimeType: stored.mimeType,
    size: stored.size,
    fileName: stored.fileName,
    order: shot.order,
    width: shot.width,
    height: shot.height,
    ...(shot.checksum !== undefined ? { checksum: shot.checksum } : {}),
    remoteLastSeenAt: pulledAt,
    ...thumbnailFields(stored),
  });
  const record: SnapshotScreenshot = {
    id: shot.id,
    locale: shot.locale,
    displayType: shot.displayType,
    fileName: shot.fileName,
    width: shot.width,
    height: shot.height,
    order: shot.order,
    assetId,
  };
  if (shot.checksum !== undefined) record.checksum = shot.checksum;
  return record;
}

/** Pulls the version's listing and screenshots into the project and records the run. */
export async function pullAscListing(deps: PullDeps): Promise<PullOutcome> {
  const { backend, projectId } = deps;
  const runId = await backend.createRun({ projectId, kind: "pull", provider: "apple" });
  try {
    await backend.updateRun({ syncRunId: runId, status: "running", summary: "Reading App Store metadata and screenshots" });
    deps.onStage?.("listing");
    const result = await deps.commands.pullAscProject({ credentialId: deps.credentialId, appId: deps.appId, versionId: deps.versionId });
    deps.onStage?.("screenshots");
    let done = 0;
    deps.onProgress?.(0, result.screenshots.length);
    const records = await mapLimited(result.screenshots, PULL_CONCURRENCY, async (shot) => {
      const record = await copyScreenshot(deps, shot, result.pulledAt);
      deps.onProgress?.(++done, result.screenshots.length);
      return record;
    });
    const scopes = [...new Map(records.map((r) => [`${r.locale}/${r.displayType}`, { locale: r.locale, displayType: r.displayType }])).values()];
    await backend.pruneStaleStoreMirrors({ projectId, origin: "asc", pulledAt: result.pulledAt, scopes });
    const { conflicted } = await backend.applyPull({
      projectId,
      fingerprint: result.fingerprint,
      pulledAt: result.pulledAt,
      localizations: result.localizations.map((l) => ({
        listing: l.listing,
        ...(l.appInfoLocalizationId !== undefined ? { appInfoLocalizationId: l.appInfoLocalizationId } : {}),
        versionLocalizationId: l.versionLocalizationId,
        screenshots: records.filter((r) => r.locale === l.listing.locale),
      })),
    });
    const locales = result.localizations.map((l) => l.listing.locale);
    const summaries = pullSummaries(locales.length, records.length);
    await backend.updateRun({ syncRunId: runId, status: "completed", summary: summaries.run });
    return { result, locales, summaries, conflicted };
  } catch (error) {
    await backend.updateRun({ syncRunId: runId, status: "failed", error: publishErrorText(error) }).catch(() => {});
    throw error;
  }
}
