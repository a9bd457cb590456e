import type { CommandOperations } from "../../native/operations";
import type { LocalBuild } from "../../native/types";

/** One record of the operations journal, as the tool executor keeps it. */
export interface OperationRecord {
  id: string;
  userId?: string;
  connectionId: string;
  projectId: string;
  tool: string;
  input: Record<string, unknown>;
  fingerprint?: string;
  status: "running" | "ready" | "completed" | "failed" | "cancelled" | "unknown" | "awaiting_confirmation";
  createdAt: number;
  summary: string;
  snapshot?: unknown;
  jobId?: string;
  result?: unknown;
  error?: string;
}

/** What an agent is told about an operation. */
export interface OperationAnswer {
  operationId: string;
  status: OperationRecord["status"];
  summary: string;
  result: unknown;
  error?: string;
}

export function operationAnswer(record: OperationRecord): OperationAnswer {
  return {
    operationId: record.id,
    status: record.status,
    summary: record.summary,
    result: record.status === "ready" ? record.snapshot : record.result,
    ...(record.error !== undefined ? { error: record.error } : {}),
  };
}

/** The fields of the hosted backend's project record that the store tools read. */
export interface StoreProjectRecord {
  ascAppId?: string;
  ascBundleId?: string;
  playPackageName?: string;
  [key: string]: unknown;
}

/** The project record, the credential bound for a store and the store's app. */
export interface StoreContext {
  project: StoreProjectRecord;
  credentialId: string;
  app: string;
}

/** A found build behind a handle, with the project and store it was listed for. */
export interface HandledBuild extends LocalBuild {
  projectId: string;
  store: "apple" | "google_play";
}

/** The native commands the store tools call. */
export type StoreCommands = Pick<
  CommandOperations,
  | "getAscProjectCredential"
  | "getPlayProjectCredential"
  | "getAppleReleaseStatus"
  | "getPlayReleaseStatus"
  | "findLocalBuilds"
  | "startBuildUpload"
  | "submitAppleReview"
  | "cancelAppleReview"
  | "releaseAppleVersion"
  | "releasePlayBundle"
  | "updatePlayRollout"
>;

/**
 * What the tool executor lends the store tools for one call. The executor owns the journal,
 * authorisation, fingerprints and the writing queue; the tools only use them.
 */
export interface StoreToolHost {
  /** The connection the call came from. */
  connectionId: string;
  commands: StoreCommands;
  /** The SHA-256 of an approved build file (`mcp_build_digest`). */
  buildDigest(path: string): Promise<string>;
  /** The project record of the hosted backend ("mcp:getProject"). */
  readProject(projectId: string): Promise<StoreProjectRecord>;
  /** The project's linked folder from the interface's project list, or null. */
  localFolder(projectId: string): string | null;
  /** Checks the connection's rights on the project; fails with the executor's refusal. */
  authorize(projectId: string, rights: { write: boolean; publish: boolean }): Promise<void>;
  /** The digest of the project's content, after pending edits have settled. */
  publicationFingerprint(projectId: string): Promise<string>;
  /** The executor's open operations (for the limit on waiting ones). */
  operations(): OperationRecord[];
  findOperation(operationId: string): Promise<OperationRecord | null>;
  saveOperation(record: OperationRecord): Promise<void>;
  /** Brings ready and running operations up to date with access and jobs. */
  refreshOperations(): Promise<void>;
  /** Fails with "OPERATION_CLOSED:…" unless the record is still ready and the connection may publish. */
  validateOperation(record: OperationRecord): Promise<void>;
  /** Ready → running, saved; fails with "OPERATION_CLOSED:…" when it is no longer ready. */
  claimOperation(record: OperationRecord): Promise<OperationRecord>;
  /** The revision conflict for a changed digest. */
  revisionConflict(current: string): Error;
  /** Asks the user in the application; true for "Allow". */
  askUser(message: string): Promise<boolean>;
  /** Starts a prepared listing publication; the publication tool supplies it. */
  carryOutPublish?: (record: OperationRecord, context: StoreContext) => Promise<OperationRecord>;
  /** Build handles, kept until the executor's state is cleared. */
  handles: Map<string, HandledBuild>;
  newHandle(): string;
}
