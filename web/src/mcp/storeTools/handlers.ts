import { buildState, isEditablePhase, type BuildState } from "../../release/public";
import type { AppleReleaseStatus, LocalBuild, PlayReleaseStatus } from "../../native/types";
import { contentDigest, withoutFetchedAt } from "./canonicalJson";
import type { StoreToolName } from "./catalogue";
import { operationAnswer, type OperationRecord, type StoreContext, type StoreToolHost } from "./host";

export type Store = "apple" | "google_play";
type Args = Record<string, unknown>;

/** A store tool failure: its text starts with the code agents test. */
export class StoreToolError extends Error {}
const fail = (text: string): never => {
  throw new StoreToolError(text);
};

export const MAX_WAITING_OPERATIONS = 32;
export const PREPARE_TOOLS = ["prepare_publish", "prepare_upload", "prepare_release"] as const;

const storeName = (store: Store) => (store === "apple" ? "App Store Connect" : "Google Play");
const buildKind = (store: Store) => (store === "apple" ? "ipa" : "aab");


/** The project, its bound credential and the store's app; refused when the project is not connected. */
export async function storeContext(host: StoreToolHost, projectId: string, store: Store): Promise<StoreContext> {
  const [project, credentialId] = await Promise.all([
    host.readProject(projectId),
    store === "apple" ? host.commands.getAscProjectCredential(projectId) : host.commands.getPlayProjectCredential(projectId),
  ]);
  const app = (store === "apple" ? project.ascAppId : project.playPackageName) ?? "";
  if (!credentialId || !app) fail("STORE_NOT_CONNECTED:Connect this project in Talvoy first");
  return { project, credentialId: credentialId!, app };
}

function readStatus(host: StoreToolHost, context: StoreContext, store: Store): Promise<AppleReleaseStatus | PlayReleaseStatus> {
  return store === "apple"
    ? host.commands.getAppleReleaseStatus({ credentialId: context.credentialId, appId: context.app })
    : host.commands.getPlayReleaseStatus({ credentialId: context.credentialId, packageName: context.app });
}

function findBuilds(host: StoreToolHost, folder: string, store: Store): Promise<LocalBuild[]> {
  return host.commands.findLocalBuilds({ root: folder, downloads: false, kind: buildKind(store) });
}

// --- Reading tools ----------------------------------------------------------------------------

async function getStoreStatus(args: Args, host: StoreToolHost) {
  const store = args.store as Store;
  return readStatus(host, await storeContext(host, String(args.projectId), store), store);
}

async function listBuilds(args: Args, host: StoreToolHost) {
  const projectId = String(args.projectId);
  const store = args.store as Store;
  const folder = host.localFolder(projectId);
  if (!folder) fail("FOLDER_REQUIRED:Choose the project folder in Talvoy first");
  const found = await findBuilds(host, folder!, store);
  const builds = found.map((build) => {
    const handle = host.newHandle();
    host.handles.set(handle, { ...build, projectId, store });
    return {
      handle,
      fileName: build.fileName,
      size: build.size,
      ...(build.versionName !== undefined ? { versionName: build.versionName } : {}),
      ...(build.buildNumber !== undefined ? { buildNumber: build.buildNumber } : {}),
      ...(build.appId !== undefined ? { appId: build.appId } : {}),
    };
  });
  return { builds };
}

// --- Preparing --------------------------------------------------------------------------------

/** Open store operations: ready records and publications still being prepared. */
export function waitingOperations(records: readonly OperationRecord[]): number {
  return records.filter((r) => r.status === "ready" || (r.tool === "prepare_publish" && r.status === "running" && !r.jobId)).length;
}

const BUILD_PROBLEMS: Record<Exclude<BuildState, "ok">, string> = {
  processing: "Build is still processing",
  invalid: "Build is invalid",
  expired: "Build expired in TestFlight",
  wrong_version: "Build belongs to another version",
};

function requireFields(args: Args, names: string[]): void {
  for (const name of names) if (args[name] === undefined) fail(`INVALID_INPUT:${name} is required`);
}

/** The fields each release action needs; unsupported actions are refused first. */
export function checkReleaseArguments(store: Store, args: Args): void {
  const action = args.action;
  if (store === "apple") {
    if (action === "rollout") fail("UNSUPPORTED:Apple rollout is not available");
    requireFields(args, ["versionId"]);
    if (action === "submit_review") requireFields(args, ["buildId", "releaseType"]);
    if (action === "cancel_review") requireFields(args, ["submissionId"]);
  } else {
    if (action === "cancel_review") fail("UNSUPPORTED:Cancel review in Google Play Console");
    if (action === "rollout") requireFields(args, ["rolloutAction"]);
    if (action === "submit_review" || action === "release") requireFields(args, ["versionCode", "track", "asDraft", "saveWithoutReview"]);
  }
}

/** Whether an App Store action fits the status; the first misfit is refused. */
export function checkAppleAction(status: AppleReleaseStatus, args: Args): void {
  const current = status.current;
  if (!current || current.id !== args.versionId) fail("INVALID_INPUT:versionId is not the current App Store version");
  const { versionString: version, phase } = current!;
  if (args.action === "release" && phase !== "pending_release") fail(`INVALID_INPUT:Version ${version} is ${phase}, not approved for release`);
  if (args.action === "cancel_review") {
    if (phase !== "waiting" && phase !== "in_review") fail(`INVALID_INPUT:Version ${version} is ${phase}, not in review`);
    if (status.submission?.id !== args.submissionId) fail("INVALID_INPUT:submissionId is not the current review submission");
  }
  if (args.action === "submit_review") {
    if (!isEditablePhase(phase)) fail(`INVALID_INPUT:Version ${version} is ${phase}, it can't be sent to review`);
    const build = status.builds.find((b) => b.id === args.buildId);
    if (!build) fail("INVALID_INPUT:buildId is not a build of this version");
    const state = buildState(build!, version);
    if (state !== "ok") fail(`INVALID_INPUT:${BUILD_PROBLEMS[state]}`);
  }
}

async function uploadSnapshot(args: Args, host: StoreToolHost, context: StoreContext) {
  const handle = String(args.buildHandle);
  const build = host.handles.get(handle);
  if (!build || build.projectId !== args.projectId || build.store !== args.store) fail("BUILD_UNAVAILABLE:Run list_builds again");
  const sha256 = await host.buildDigest(build!.path);
  return { app: context.app, sha256, build: { handle, fileName: build!.fileName, size: build!.size, appId: build!.appId } };
}

async function releaseSnapshot(args: Args, host: StoreToolHost, context: StoreContext) {
  const store = args.store as Store;
  checkReleaseArguments(store, args);
  const status = await readStatus(host, context, store);
  if (store === "apple") checkAppleAction(status as AppleReleaseStatus, args);
  return { app: context.app, remote: withoutFetchedAt(status) };
}

type Snapshot = (args: Args, host: StoreToolHost, context: StoreContext) => Promise<unknown>;

function prepare(snapshot: Snapshot) {
  return async (args: Args, host: StoreToolHost, record?: OperationRecord) => {
    if (!record) throw new Error("A prepare call needs its operation record");
    if (waitingOperations(host.operations()) >= MAX_WAITING_OPERATIONS) fail("BUSY:Execute pending operations first");
    const store = args.store as Store;
    const context = await storeContext(host, String(args.projectId), store);
    const made = await snapshot(args, host, context);
    const fingerprint = await host.publicationFingerprint(record.projectId);
    await host.authorize(record.projectId, { write: true, publish: true });
    const ready: OperationRecord = { ...record, status: "ready", snapshot: made, fingerprint };
    await host.saveOperation(ready);
    return operationAnswer(ready);
  };
}

// --- Executing --------------------------------------------------------------------------------

const QUESTIONS: Record<string, string> = {
  publish: "Your assistant wants to publish to {store}.",
  submit_review: "Your assistant wants to send a build to review on {store}.",
  release: "Your assistant wants to release on {store}.",
  rollout: "Your assistant wants to change the rollout on {store}.",
};

async function findOwn(args: Args, host: StoreToolHost): Promise<OperationRecord> {
  await host.refreshOperations();
  const found = await host.findOperation(String(args.operationId));
  if (!found || found.projectId !== args.projectId || found.connectionId !== host.connectionId) fail("NOT_FOUND:Operation not found");
  return found!;
}

async function operationStatus(args: Args, host: StoreToolHost) {
  return operationAnswer(await findOwn(args, host));
}

async function executeOperation(args: Args, host: StoreToolHost) {
  const target = await findOwn(args, host);
  if (target.status !== "ready") return operationAnswer(target);
  return operationAnswer(await executePrepared(target, host));
}

/** Checks a ready operation once more, asks the user where needed, claims it and carries it out. */
async function executePrepared(target: OperationRecord, host: StoreToolHost): Promise<OperationRecord> {
  const publish = target.tool === "prepare_publish";
  if (!(PREPARE_TOOLS as readonly string[]).includes(target.tool) || (publish && !host.carryOutPublish)) fail("INVALID_OPERATION:Prepare a store operation first");
  await host.validateOperation(target);
  const fingerprint = await host.publicationFingerprint(target.projectId);
  if (fingerprint !== target.fingerprint) throw host.revisionConflict(fingerprint);
  const input = target.input;
  const store = input.store as Store;
  const context = await storeContext(host, target.projectId, store);
  const release = target.tool === "prepare_release";
  if (release) {
    const current = await contentDigest(withoutFetchedAt(await readStatus(host, context, store)));
    const prepared = await contentDigest((target.snapshot as { remote?: unknown } | undefined)?.remote ?? null);
    if (current !== prepared) throw host.revisionConflict(current);
  }
  await host.validateOperation(target);
  const question = publish ? QUESTIONS.publish : release ? QUESTIONS[String(input.action)] : undefined;
  if (question && !(await host.askUser(question.replace("{store}", storeName(store))))) fail("DECLINED:The user did not allow this in Talvoy");
  const claimed = await host.claimOperation(target);
  try {
    if (publish) return await host.carryOutPublish!(claimed, context);
    return release ? await carryOutRelease(claimed, host, context) : await carryOutUpload(claimed, host, context);
  } catch (failure) {
    const text = failure instanceof Error ? failure.message : String(failure);
    const unknown: OperationRecord = { ...claimed, status: "unknown", error: `${text}. Read the store state before retrying.` };
    await host.saveOperation(unknown);
    throw failure;
  }
}

async function carryOutUpload(record: OperationRecord, host: StoreToolHost, context: StoreContext): Promise<OperationRecord> {
  const input = record.input;
  const store = input.store as Store;
  const build = host.handles.get(String(input.buildHandle));
  if (!build || build.projectId !== record.projectId || build.store !== store) fail("BUILD_UNAVAILABLE:Prepare the upload again");
  const folder = host.localFolder(record.projectId);
  if (!folder) fail("FOLDER_REQUIRED:Choose the project folder first");
  const found = await findBuilds(host, folder!, store);
  if (!found.some((b) => b.path === build!.path && b.size === build!.size && b.modifiedAt === build!.modifiedAt)) fail("BUILD_CHANGED:Prepare the upload again");
  await host.authorize(record.projectId, { write: true, publish: true });
  const expectedId = store === "apple" ? (context.project.ascBundleId ?? "") : context.app;
  if (!expectedId) fail("APP_ID_REQUIRED:Connect the app first");
  const sha256 = (record.snapshot as { sha256?: string } | undefined)?.sha256;
  if (!sha256) fail("BUILD_CHANGED:Prepare the upload again");
  const job = await host.commands.startBuildUpload({
    credentialId: context.credentialId,
    store,
    app: context.app,
    expectedId,
    expectedSha256: sha256,
    path: build!.path,
    ...(input.track !== undefined ? { track: String(input.track) } : {}),
  });
  const running: OperationRecord = { ...record, status: "running", jobId: job.id };
  await host.saveOperation(running);
  return running;
}

const present = (input: Args, key: string) => (input[key] !== undefined ? { [key]: input[key] } : {});

function releaseCommand(host: StoreToolHost, context: StoreContext, input: Args): Promise<unknown> {
  const { credentialId, app } = context;
  if (input.store === "apple") {
    const base = { credentialId, appId: app, versionId: String(input.versionId) };
    if (input.action === "submit_review")
      return host.commands.submitAppleReview({ ...base, buildId: String(input.buildId), releaseType: String(input.releaseType), ...present(input, "usesNonExemptEncryption") });
    if (input.action === "cancel_review") return host.commands.cancelAppleReview({ ...base, submissionId: String(input.submissionId) });
    return host.commands.releaseAppleVersion(base);
  }
  const percent = input.rolloutPercent !== undefined ? { percent: input.rolloutPercent as number } : {};
  if (input.action === "rollout")
    return host.commands.updatePlayRollout({ credentialId, packageName: app, action: String(input.rolloutAction), saveWithoutReview: input.saveWithoutReview === true, ...percent });
  const notes = ((input.releaseNotes as { locale: string; text: string }[] | undefined) ?? []).map(({ locale, text }) => ({ locale, text }));
  return host.commands.releasePlayBundle({
    credentialId,
    packageName: app,
    track: String(input.track),
    versionCode: input.versionCode as number,
    asDraft: input.asDraft === true,
    saveWithoutReview: input.saveWithoutReview === true,
    releaseNotes: notes,
    ...present(input, "rolloutPercent"),
  });
}

async function carryOutRelease(record: OperationRecord, host: StoreToolHost, context: StoreContext): Promise<OperationRecord> {
  const answer = await releaseCommand(host, context, record.input);
  const refused = typeof answer === "object" && answer !== null && ((answer as { submitted?: unknown }).submitted === false || (answer as { released?: unknown }).released === false);
  const done: OperationRecord = { ...record, status: refused ? "failed" : "completed", result: answer };
  await host.saveOperation(done);
  return done;
}

export type StoreToolHandler = (args: Args, host: StoreToolHost, record?: OperationRecord) => Promise<unknown>;

/** The store tools' handlers, for the executor to register beside their catalogue entries. */
export const STORE_TOOL_HANDLERS: Record<StoreToolName, StoreToolHandler> = {
  get_store_status: getStoreStatus,
  list_builds: listBuilds,
  prepare_upload: prepare(uploadSnapshot),
  prepare_release: prepare(releaseSnapshot),
  execute_operation: executeOperation,
  operation_status: operationStatus,
};
