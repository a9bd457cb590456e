// Records of the store views as the hosted backend keeps them: listing rows, sync runs, pages.
import type { ListingLocale } from "../native/types";

/** A screenshot of a pull as a listing row keeps it. */
export interface SnapshotScreenshot {
  id: string;
  locale: string;
  displayType: string;
  fileName: string;
  width: number;
  height: number;
  checksum?: string;
  order: number;
  /** The project asset that mirrors it, when the editor copied it. */
  assetId?: string;
}

/** One App Store language of a project: the draft, its revision and the last pulled state. */
export interface StoreListingRow {
  _id: string;
  projectId: string;
  locale: string;
  schemaVersion: 2;
  draftV2: ListingLocale;
  revision: number;
  remoteSnapshotV2?: { listing: ListingLocale; screenshots: SnapshotScreenshot[] };
  remoteFingerprint?: string;
  conflictFields: string[];
  ascAppInfoLocalizationId?: string;
  ascVersionLocalizationId?: string;
}

/** The listing texts of one Google Play language. */
export interface PlayListingLocale {
  locale: string;
  title: string;
  shortDescription: string;
  fullDescription: string;
  video: string;
  releaseNotes: string;
}

export interface PlayListingRow {
  _id: string;
  projectId: string;
  locale: string;
  draft: PlayListingLocale;
  revision: number;
  remoteSnapshot?: { listing: PlayListingLocale; images: unknown[] };
  remoteFingerprint?: string;
  conflictFields: string[];
}

/** A language's feature graphic; `origin` "play" marks one mirrored from Google Play. */
export interface PlayFeatureGraphic {
  locale: string;
  url: string | null;
  fileName?: string;
  width?: number;
  height?: number;
  origin?: string;
}

export type SyncRunStatus = "queued" | "running" | "waiting" | "completed" | "failed" | "cancelled";
export type SyncProvider = "apple" | "google_play";

/** One pull, publish, version creation or release action, as the history shows it. */
export interface SyncRun {
  _id: string;
  projectId: string;
  kind: string;
  provider?: SyncProvider;
  remoteFingerprint?: string;
  status: SyncRunStatus;
  summary?: string;
  error?: string;
  nativeJobId?: string;
  createdAt: number;
  updatedAt: number;
}

export interface SyncRunUpdate {
  syncRunId: string;
  status: SyncRunStatus;
  summary?: string;
  error?: string;
  nativeJobId?: string;
}

export interface HostedPage {
  kind: string;
  published: boolean;
  markdown: string;
}

export interface PagesList {
  pages: HostedPage[];
  website: { published: boolean } | null;
  publicHost: string | null;
}

export interface ActiveVersion {
  remoteVersionId: string;
  versionString: string;
  state: string;
  editable: boolean;
  isFirstVersion: boolean;
}

/** An artboard row of a design as `designs:listTargets` lists it. */
export interface TargetArtboard {
  _id: string;
  revision: number;
  /** When the artboard last changed, in milliseconds since the Unix epoch. */
  updatedAt?: number;
  document: { id: string; excluded?: boolean; [key: string]: unknown };
}

export interface TargetDesign {
  _id: string;
  /** The design document's own id ("imported-…" for designs made from a store's screenshots). */
  documentId?: string;
  locale: string;
  name: string;
  theme?: unknown;
  artboards: TargetArtboard[];
}

/** The designs of one design target. */
export interface TargetDesigns {
  target: string;
  designs: TargetDesign[];
}

/** A project asset as the editor lists it. */
export interface EditorAsset {
  _id: string;
  projectId: string;
  kind?: string;
  origin?: string;
  locale?: string;
  displayType?: string;
  order?: number;
  width?: number;
  height?: number;
  url: string | null;
  fileName?: string;
  [key: string]: unknown;
}
