import type { BackendClient } from "../../backend/client";
import { failureText } from "../../errors/failure";
import type { NativeJob } from "../../native/types";
import { CATALOGUE, isToolName, lenientParse, type ToolName } from "../catalogue";
import {
  canonicalJson,
  contentDigest,
  operationAnswer,
  STORE_TOOL_HANDLERS,
  type OperationRecord,
  type StoreToolHost,
} from "../storeTools";
import { operationLabel } from "./labels";
import { createMcpStore, withRecord, type McpStore } from "./operations";
import { SerialQueue } from "./queue";
import { fail, type Args, type ForwardedCall, type ToolCall, type ToolRegistry } from "./tools";

/** What the executor needs from the application; tests hand in fakes. */
export interface ExecutorDeps {
  invoke<T = unknown>(command: string, args?: Args): Promise<T>;
  backend: Pick<BackendClient, "query" | "mutation">;
  /** The signed-in user's id, or null. */
  signedInUser(): string | null;
  now(): number;
  /** Asks the user's editors to save; true when nothing is left unsaved within the limit. */
  settleUnsaved(): Promise<boolean>;
  listJobs(): Promise<NativeJob[]>;
  /** The project's linked folder, or null. */
  localFolder(projectId: string): string | null;
  /** The store tools' native parts: commands, build digest, the user's question, build handles. */
  storeParts: Pick<StoreToolHost, "commands" | "buildDigest" | "askUser" | "handles" | "newHandle">;
  /** Tools beyond the store tools, by name. */
  tools: ToolRegistry;
  /** Empties the tools' own session state (undo histories and the like). */
  clearToolState?: () => void;
  /** The animation guide agents read before animating. */
  motionReference?: () => unknown;
}

export const IMPORT_ANSWER_WAIT_MS = 20_000;

const ACCOUNT_CHANGED = "UNAUTHENTICATED:Account changed";
const PROJECT_NOT_FOUND = "NOT_FOUND:Project not found. Read list_projects";
const OPERATION_CLOSED = "OPERATION_CLOSED:Prepare a new operation";
const FINAL: ReadonlySet<string> = new Set(["completed", "failed", "cancelled", "unknown"]);
const ACTIVE_RUN: ReadonlySet<string> = new Set(["queued", "running", "waiting"]);
const CODED = /^[A-Z][A-Z_]{3,}(?::|$)/;

const isPrepare = (tool: string) => tool.startsWith("prepare_");
const isStoreStep = (tool: string) => isPrepare(tool) || tool === "execute_operation";

export function revisionConflict(current: string): Error {
  return new Error(`REVISION_CONFLICT:Read the current state again (${current})`);
}

/** Fails with the revision conflict when an expected revision is not the current one. */
export function expectRevision(expected: unknown, current: string | number): void {
  if (expected !== undefined && expected !== current) throw revisionConflict(String(current));
}

/** Whether a stored record may run again for a repeated requestId. */
function mayRunAgain(record: OperationRecord, inFlight: ReadonlySet<string>): boolean {
  if (inFlight.has(record.id)) return false;
  if (isStoreStep(record.tool)) return record.status === "failed" && record.snapshot === undefined && !record.jobId;
  return ["failed", "unknown", "cancelled"].includes(record.status) || (record.status === "running" && !record.jobId);
}

export type Executor = ReturnType<typeof createExecutor>;

/** The tool executor: checks, authorises, journals and runs agents' tool calls. */
export function createExecutor(deps: ExecutorDeps) {
  const store: McpStore = createMcpStore();
  const inFlight = new Set<string>();
  const mcpQueue = new SerialQueue();
  let carryOutPublish: StoreToolHost["carryOutPublish"];

  const requireUser = (userId: string | undefined) => {
    if (!userId || deps.signedInUser() !== userId) fail(ACCOUNT_CHANGED);
  };
  const validate = (connectionId: string) => deps.invoke("mcp_validate", { connectionId });

  async function projectIsNotTheUsers(projectId: string, failure: unknown): Promise<boolean> {
    const text = failureText(failure);
    if (text === "Project not found") return true;
    if (CODED.test(text)) return false;
    try {
      const listed = await deps.backend.query<{ projects: { id: string }[] }>("mcp:listProjects", {});
      return !listed.projects.some((p) => p.id === projectId);
    } catch {
      return false;
    }
  }

  async function authorize(connectionId: string, projectId: string, write = false, publish = false): Promise<void> {
    await validate(connectionId);
    let answer: { userId?: string };
    try {
      answer = await deps.backend.query<{ userId?: string }>("mcp:authorize", { projectId, write, publish });
    } catch (failure) {
      if (await projectIsNotTheUsers(projectId, failure)) fail(PROJECT_NOT_FOUND);
      throw failure;
    }
    if (answer.userId !== deps.signedInUser()) fail("UNAUTHENTICATED:Sign in again");
    await validate(connectionId);
  }

  async function closeSyncRun(record: OperationRecord): Promise<void> {
    const snapshot = record.snapshot as { syncRunId?: string; plan?: { operations?: { kind?: string }[] } } | undefined;
    if (record.tool !== "prepare_publish" || !snapshot?.syncRunId || !FINAL.has(record.status)) return;
    const completed = record.status === "completed";
    const withScreenshots = snapshot.plan?.operations?.some((op) => op.kind === "screenshot_replace") === true;
    const summary = completed
      ? withScreenshots ? "Texts and screenshots published" : "Texts published"
      : (record.error ?? `Publish ${record.status}`);
    await deps.backend.mutation("syncRuns:update", {
      syncRunId: snapshot.syncRunId,
      status: record.status === "unknown" ? "failed" : record.status,
      summary,
      ...(record.jobId ? { nativeJobId: record.jobId } : {}),
      ...(record.error !== undefined && !completed ? { error: record.error } : {}),
    });
    if (completed) await deps.backend.mutation("publishArtifacts:removeForRun", { syncRunId: snapshot.syncRunId });
  }

  async function saveOperation(record: OperationRecord): Promise<void> {
    requireUser(record.userId);
    await deps.invoke("mcp_journal", { entry: record });
    if (deps.signedInUser() !== record.userId) return;
    store.setState((s) => ({ operations: withRecord(s.operations, record) }));
    await closeSyncRun(record).catch(() => undefined);
  }

  async function findOperation(id: string): Promise<OperationRecord | null> {
    const kept = store.getState().operations.find((r) => r.id === id);
    return kept ?? (await deps.invoke<OperationRecord | null>("mcp_find_operation", { id }));
  }

  async function loadOperations(): Promise<void> {
    const stored = (await deps.invoke<OperationRecord[] | null>("mcp_journal", { entry: null })) ?? [];
    const changed: OperationRecord[] = [];
    const records = stored.map((record) => {
      let next = record;
      if (record.status === "ready" || record.status === "awaiting_confirmation")
        next = { ...record, status: "cancelled", error: "Talvoy restarted. Prepare a new request." };
      else if (record.status === "running" && !record.jobId)
        next = { ...record, status: "unknown", error: "Check the store before preparing another request." };
      if (next !== record) changed.push(next);
      return next;
    });
    store.setState({ operations: records.sort((a, b) => b.createdAt - a.createdAt) });
    for (const record of changed) await saveOperation(record);
    await reconcileSyncRuns().catch(() => undefined);
  }

  async function reconcileSyncRuns(): Promise<void> {
    const finished = store.getState().operations.filter((r) => r.tool === "prepare_publish" && FINAL.has(r.status));
    if (finished.length === 0) return;
    const jobs = await deps.listJobs();
    const activeJobs = new Set(jobs.filter((j) => ACTIVE_RUN.has(j.status)).map((j) => j.id));
    const projects = [...new Set(finished.map((r) => r.projectId))];
    const runs = new Map<string, { status: string; nativeJobId?: string }>();
    for (const projectId of projects) {
      const history = await deps.backend.query<{ _id?: string; id?: string; status: string; nativeJobId?: string }[]>("syncRuns:history", { projectId });
      for (const run of history ?? []) runs.set(String(run._id ?? run.id), run);
    }
    for (const record of finished) {
      const runId = (record.snapshot as { syncRunId?: string } | undefined)?.syncRunId;
      const run = runId ? runs.get(runId) : undefined;
      if (!run || !ACTIVE_RUN.has(run.status) || (run.nativeJobId && activeJobs.has(run.nativeJobId))) continue;
      await closeSyncRun(record).catch(() => undefined);
    }
  }

  async function refreshOperations(): Promise<void> {
    for (const record of store.getState().operations.filter((r) => r.status === "ready")) {
      try {
        await authorize(record.connectionId, record.projectId, true, true);
      } catch {
        await saveOperation({ ...record, status: "cancelled", error: "Access unavailable. Prepare a new operation after reconnecting." });
      }
    }
    const running = store.getState().operations.filter((r) => r.status === "running" && r.jobId);
    if (running.length === 0) return;
    const jobs = new Map((await deps.listJobs()).map((job) => [job.id, job]));
    for (const record of running) {
      const job = jobs.get(record.jobId!);
      if (!job) {
        await saveOperation({ ...record, status: "unknown", error: "Native job not found. Check the store." });
      } else if (job.status === "completed" || job.status === "failed" || job.status === "cancelled") {
        await saveOperation({
          ...record,
          status: job.status,
          result: { jobId: job.id, status: job.status },
          ...(job.error ? { error: job.error } : {}),
        });
      }
    }
  }

  async function revokePending(connectionId?: string | null): Promise<void> {
    const revoked = store
      .getState()
      .operations.filter((r) => r.status === "ready" && (!connectionId || r.connectionId === connectionId));
    for (const record of revoked) await saveOperation({ ...record, status: "cancelled", error: "Access revoked" });
  }

  function clearMcpSession(): void {
    deps.clearToolState?.();
    deps.storeParts.handles.clear();
    inFlight.clear();
    store.setState({ operations: [] });
  }

  const readyInStore = (record: OperationRecord) => {
    const kept = store.getState().operations.find((r) => r.id === record.id);
    if (kept?.status !== "ready") fail(OPERATION_CLOSED);
    return kept;
  };

  async function validateOperation(record: OperationRecord): Promise<void> {
    readyInStore(record);
    await authorize(record.connectionId, record.projectId, true, true);
  }

  async function claimOperation(record: OperationRecord): Promise<OperationRecord> {
    const running: OperationRecord = { ...readyInStore(record), status: "running" };
    store.setState((s) => ({ operations: withRecord(s.operations, running) }));
    await saveOperation(running);
    return running;
  }

  async function settleEdits(): Promise<void> {
    if (!(await deps.settleUnsaved())) fail("UNSAVED_CHANGES:Save your changes in Talvoy first");
  }

  async function publicationFingerprint(projectId: string): Promise<string> {
    await settleEdits();
    const [project, listings, designs] = await Promise.all([
      deps.backend.query("mcp:getProject", { projectId }),
      deps.backend.query<{ apple?: unknown; google_play?: unknown }>("mcp:listings", { projectId }),
      deps.backend.query("mcp:designSnapshot", { projectId }),
    ]);
    return contentDigest({ project, listings: { apple: listings?.apple, google_play: listings?.google_play }, designs });
  }

  function storeHost(connectionId: string): StoreToolHost {
    return {
      ...deps.storeParts,
      connectionId,
      readProject: (projectId) => deps.backend.query("mcp:getProject", { projectId }),
      localFolder: deps.localFolder,
      authorize: (projectId, rights) => authorize(connectionId, projectId, rights.write, rights.publish),
      publicationFingerprint,
      operations: () => store.getState().operations,
      findOperation,
      saveOperation,
      refreshOperations,
      validateOperation,
      claimOperation,
      revisionConflict,
      ...(carryOutPublish ? { carryOutPublish } : {}),
    };
  }

  function handlerOf(name: ToolName) {
    const own = deps.tools[name];
    if (own) return own;
    if (Object.prototype.hasOwnProperty.call(STORE_TOOL_HANDLERS, name)) {
      const storeHandler = STORE_TOOL_HANDLERS[name as keyof typeof STORE_TOOL_HANDLERS];
      return (call: ToolCall) => storeHandler(call.args, storeHost(call.connectionId), call.record ?? undefined);
    }
    return undefined;
  }

  async function currentState(call: ToolCall): Promise<unknown> {
    const { name, args } = call;
    const projectId = args.projectId;
    if (name === "update_brief") return deps.backend.query("mcp:getProject", { projectId });
    if (name === "update_website") return deps.backend.query("sites:get", { projectId });
    if (typeof args.videoId === "string") {
      const getVideo = handlerOf("get_video");
      return getVideo ? getVideo({ ...call, name: "get_video", args: { projectId, videoId: args.videoId } }).catch(() => null) : null;
    }
    if (name === "update_listing" || args.area === "text") {
      const [project, listings] = await Promise.all([
        deps.backend.query("mcp:getProject", { projectId }),
        deps.backend.query("mcp:listings", { projectId }),
      ]);
      return { project, listings };
    }
    const getDesign = handlerOf("get_design");
    const target = args.target ?? args.to;
    return getDesign ? getDesign({ ...call, name: "get_design", args: { projectId, ...(target !== undefined ? { target } : {}) } }) : null;
  }

  async function runTool(call: ToolCall): Promise<unknown> {
    const { name, record } = call;
    try {
      await settleEdits();
      await call.reauthorize();
      const handler = handlerOf(name);
      if (!handler) fail("UNSUPPORTED:This tool is not available in this version of Talvoy");
      const result = (await handler(call)) ?? { ok: true };
      if (record && !isPrepare(name)) await saveOperation({ ...record, status: "completed", result });
      return result;
    } catch (failure) {
      const text = failureText(failure);
      if (record) await saveOperation({ ...record, status: "failed", error: text });
      if (!text.includes("REVISION_CONFLICT") || isStoreStep(name)) throw failure;
      await call.reauthorize();
      return { error: { code: "REVISION_CONFLICT", message: text }, current: await currentState(call) };
    } finally {
      if (record) inFlight.delete(record.id);
    }
  }

  async function listProjects(call: ForwardedCall): Promise<unknown> {
    await validate(call.connectionId);
    const answer = await deps.backend.query<{ userId: string; projects: unknown[] }>("mcp:listProjects", {});
    await deps.invoke("mcp_validate_request", { id: call.id });
    requireUser(answer.userId);
    return { projects: answer.projects };
  }

  async function recordInput(name: ToolName, args: Args): Promise<Args> {
    if (name !== "upload_image" || typeof args.dataBase64 !== "string") return { ...args };
    const { dataBase64, ...rest } = args;
    return { ...rest, imageDigest: await contentDigest(dataBase64) };
  }

  async function handleMcp(call: ForwardedCall): Promise<unknown> {
    await deps.invoke("mcp_validate_request", { id: call.id });
    requireUser(call.userId);
    if (call.name === "__authorize" || call.name === "list_projects") return listProjects(call);
    if (call.name === "motion_reference" && deps.motionReference) {
      await validate(call.connectionId);
      return deps.motionReference();
    }
    if (!isToolName(call.name)) fail("UNKNOWN_TOOL");
    const name = call.name as ToolName;
    const entry = CATALOGUE[name];
    const parsed = lenientParse(entry.schema, call.arguments ?? {});
    if (!parsed.success) throw parsed.error;
    const args = parsed.data as Args;
    const projectId = String(args.projectId ?? "");
    const state = { gaveUp: false };
    const reauthorize = async () => {
      if (!state.gaveUp) await deps.invoke("mcp_validate_request", { id: call.id });
      await authorize(call.connectionId, projectId, !entry.readOnly, isStoreStep(name));
    };
    await reauthorize();

    let record: OperationRecord | null = null;
    if (typeof args.requestId === "string") {
      const input = await recordInput(name, args);
      const id = await contentDigest({ connectionId: call.connectionId, projectId, requestId: args.requestId });
      const found = await findOperation(id);
      if (found && !mayRunAgain(found, inFlight)) {
        if (found.tool !== name || canonicalJson(found.input) !== canonicalJson(input))
          fail("REQUEST_ID_REUSED:Use a new requestId for changed input");
        return found.status === "completed" && !isStoreStep(name) ? found.result : operationAnswer(found);
      }
      record = {
        id,
        userId: call.userId,
        connectionId: call.connectionId,
        projectId,
        tool: name,
        input,
        fingerprint: "",
        status: "running",
        createdAt: deps.now(),
        summary: operationLabel(name, args),
      };
      await saveOperation(record);
      inFlight.add(id);
    }

    const running = runTool({ name, args, connectionId: call.connectionId, userId: call.userId, record, reauthorize });
    if (name !== "import_media" || !record) return running;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const gaveUp = new Promise<"gave-up">((resolve) => (timer = setTimeout(() => resolve("gave-up"), IMPORT_ANSWER_WAIT_MS)));
    try {
      const first = await Promise.race([running, gaveUp]);
      if (first !== "gave-up") return first;
      state.gaveUp = true;
      running.catch(() => undefined);
      return operationAnswer(record);
    } finally {
      clearTimeout(timer);
    }
  }

  return {
    useMcp: store,
    mcpQueue,
    handleMcp,
    authorize,
    saveOperation,
    findOperation,
    loadOperations,
    refreshOperations,
    revokePending,
    clearMcpSession,
    validateOperation,
    claimOperation,
    settleEdits,
    publicationFingerprint,
    storeHost,
    signedInUser: deps.signedInUser,
    /** Lends the executor the publication's carrying out for prepared listings. */
    usePublisher(publish: NonNullable<StoreToolHost["carryOutPublish"]>) {
      carryOutPublish = publish;
    },
  };
}
