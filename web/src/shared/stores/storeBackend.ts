// Typed calls of the hosted-backend functions the store views use.
import { api } from "../../backend/api";
import type { BackendClient } from "../../backend/client";
import type {
  EditorAsset,
  PagesList,
  PlayListingLocale,
  PlayFeatureGraphic,
  PlayListingRow,
  SnapshotScreenshot,
  StoreListingRow,
  SyncProvider,
  SyncRun,
  SyncRunUpdate,
  TargetDesigns,
} from "../../backend/storeRecords";
import type { ListingLocale } from "../../native/types";
import type { StorageFunctions, UploadGrant } from "../../uploads/r2Uploads";

export interface PulledListingEntry {
  listing: ListingLocale;
  appInfoLocalizationId?: string;
  versionLocalizationId?: string;
  screenshots: SnapshotScreenshot[];
}

export interface TranslateField {
  key: string;
  text: string;
}

export interface TranslateResult {
  results: { locale: string; fields: TranslateField[] }[];
  failed: string[];
}

export interface ArtifactRecord {
  projectId: string;
  syncRunId: string;
  objectKey: string;
  locale: string;
  displayType: string;
  order: number;
  width: number;
  height: number;
  mimeType: string;
  size: number;
  checksum: string;
}

export interface AscScreenshotAsset {
  projectId: string;
  objectKey: string;
  ascScreenshotId: string;
  locale: string;
  displayType: string;
  mimeType: string;
  size: number;
  fileName: string;
  order: number;
  width: number;
  height: number;
  checksum?: string;
  remoteLastSeenAt: number;
  thumbnailObjectKey?: string;
  thumbnailSize?: number;
}

/** The store views' backend functions over one client. */
export function storeBackend(client: BackendClient) {
  return {
    storeListings: (projectId: string) => client.query<StoreListingRow[]>(api.storeListings.byProject, { projectId }),
    saveDraft: (args: { projectId: string; locale: string; expectedRevision: number; draft: ListingLocale }) =>
      client.mutation<{ revision: number }>(api.storeListings.saveDraft, { ...args, schemaVersion: 2 }),
    applyPull: (args: { projectId: string; fingerprint: string; pulledAt: number; localizations: PulledListingEntry[] }) =>
      client.mutation<{ conflicted: string[] }>(api.storeListings.applyPull, { ...args }),
    resolveConflict: (args: { projectId: string; locale: string; field: string; resolution: "local" | "remote" }) =>
      client.mutation<{ draft: ListingLocale }>(api.storeListings.resolveConflict, { ...args }),

    playListings: (projectId: string) => client.query<PlayListingRow[]>(api.playListings.byProject, { projectId }),
    savePlayDraft: (args: { projectId: string; locale: string; expectedRevision: number; draft: PlayListingLocale }) =>
      client.mutation<{ revision: number }>(api.playListings.saveDraft, { ...args }),
    applyPlayPull: (args: { projectId: string; fingerprint: string; pulledAt: number; localizations: { listing: PlayListingLocale; images?: unknown[] }[] }) =>
      client.mutation<{ conflicted: string[] }>(api.playListings.applyPull, { ...args }),
    resolvePlayConflict: (args: { projectId: string; locale: string; field: string; resolution: "local" | "remote" }) =>
      client.mutation<{ draft: PlayListingLocale }>(api.playListings.resolveConflict, { ...args }),

    bindAsc: (args: { projectId: string; appId: string; appName: string; bundleId: string; platform: "IOS"; versionId: string; versionString: string }) =>
      client.mutation<null>(api.projects.bindAsc, { ...args }),
    bindPlay: (args: Record<string, unknown> & { projectId: string }) => client.mutation<null>(api.projects.bindPlay, args),
    updateProject: (args: Record<string, unknown> & { projectId: string }) => client.mutation<null>(api.projects.update, args),
    setScreenshotLocales: (projectId: string, locales: string[]) =>
      client.mutation<null>(api.projects.setScreenshotLocales, { projectId, locales }),
    setPlayConsoleLink: (args: { projectId: string; developerId: string; appId?: string }) =>
      client.mutation<null>(api.projects.setPlayConsoleLink, { ...args }),

    workspace: (projectId: string) =>
      client.query<{ activeVersion: { isFirstVersion: boolean } | null } | null>(api.projectWorkspace.get, { projectId }),
    setActiveVersion: (args: { projectId: string; remoteVersionId: string; versionString: string; state: string; editable: boolean; isFirstVersion: boolean }) =>
      client.mutation<null>(api.projectWorkspace.setActiveVersion, { ...args }),
    addLocale: (projectId: string, locale: string) => client.mutation<null>(api.projectWorkspace.addLocale, { projectId, locale }),

    createRun: (args: { projectId: string; kind: string; provider?: SyncProvider; remoteFingerprint?: string }) =>
      client.mutation<string>(api.syncRuns.create, { ...args }),
    updateRun: (args: SyncRunUpdate) => client.mutation<null>(api.syncRuns.update, { ...args }),
    latestRun: (projectId: string, kind: string) => client.query<SyncRun | null>(api.syncRuns.latest, { projectId, kind }),
    runHistory: (projectId: string) => client.query<SyncRun[]>(api.syncRuns.history, { projectId }),

    registerArtifact: (args: ArtifactRecord) => client.mutation<{ url?: string }>(api.publishArtifacts.register, { ...args }),
    artifactsForRun: (syncRunId: string) => client.query<ArtifactRecord[]>(api.publishArtifacts.forRun, { syncRunId }),
    removeArtifactsForRun: (syncRunId: string) => client.mutation<null>(api.publishArtifacts.removeForRun, { syncRunId }),

    designTargets: (projectId: string) => client.query<TargetDesigns[]>(api.designs.listTargets, { projectId }),
    removeDesignTarget: (projectId: string, target: string) => client.mutation<null>(api.designs.removeTarget, { projectId, target }),
    createDesign: (args: { projectId: string; name: string; document: unknown }) => client.mutation<{ designId: string }>(api.designs.create, { ...args }),
    editorAssets: (projectId: string) => client.query<EditorAsset[]>(api.assets.listEditorAssets, { projectId }),
    registerAsset: (args: Record<string, unknown> & { projectId: string }) => client.mutation<string>(api.assets.register, args),
    registerAscScreenshot: (args: AscScreenshotAsset) => client.mutation<string>(api.assets.registerAscScreenshot, { ...args }),
    registerPlayImage: (args: Record<string, unknown> & { projectId: string }) => client.mutation<string>(api.assets.registerPlayImage, args),
    pruneStaleStoreMirrors: (args: { projectId: string; origin: "asc" | "play"; pulledAt: number; scopes: { locale: string; displayType: string }[] }) =>
      client.mutation<null>(api.assets.pruneStaleStoreMirrors, { ...args }),
    playFeatureGraphics: (projectId: string) => client.query<PlayFeatureGraphic[]>(api.assets.playFeatureGraphics, { projectId }),

    generateApple: (args: { projectId: string; brief: unknown; locale: string; screenshotCount: number }) =>
      client.action<unknown>(api.ai.storeCopy.generateApple, { ...args }),
    generatePlay: (args: Record<string, unknown> & { projectId: string }) => client.action<unknown>(api.ai.storeCopy.generatePlay, args),
    translateListing: (args: { projectId: string; store: "apple" | "google_play"; sourceLocale: string; targetLocales: string[]; fields: TranslateField[] }) =>
      client.action<TranslateResult>(api.ai.translate.translateListing, { ...args }),

    pages: (projectId: string) => client.query<PagesList>(api.pages.list, { projectId }),
  };
}

export type StoreBackend = ReturnType<typeof storeBackend>;

/** The staged upload's two backend actions over one client. */
export function storageFunctions(client: BackendClient): StorageFunctions {
  return {
    createUpload: (args) => client.action<UploadGrant>(api.r2.createUpload, { ...args }),
    completeUpload: (args) => client.action(api.r2.completeUpload, { ...args }),
  };
}
