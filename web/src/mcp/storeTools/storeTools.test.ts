import { execFileSync } from "node:child_process";
import Ajv2020 from "ajv/dist/2020";
import { describe, expect, it, vi } from "vitest";
import type { AppleReleaseStatus, LocalBuild, PlayReleaseStatus } from "../../native/types";
import { canonicalJson, contentDigest, withoutFetchedAt } from "./canonicalJson";
import { CATALOGUE, inputJsonSchema } from "../catalogue";
import { STORE_TOOL_NAMES, type StoreToolName } from "./catalogue";
import { operationLabel } from "../service/labels";
import { STORE_TOOL_HANDLERS } from "./handlers";
import type { OperationRecord, StoreCommands, StoreToolHost } from "./host";
import { nativeBuildDigest } from "./nativeParts";
import { askAssistantPermission } from "./permission";
import { installFakeBridge } from "../../testing/fakeBridge";

const APPLE_STATUS: AppleReleaseStatus = {
  live: { id: "v12", versionString: "1.2", state: "READY_FOR_SALE", phase: "live" },
  current: { id: "v13", versionString: "1.3", state: "PREPARE_FOR_SUBMISSION", phase: "draft" },
  builds: [
    { id: "b52", buildNumber: "52", versionString: "1.3", processingState: "VALID", expired: false },
    { id: "b53", buildNumber: "53", versionString: "1.3", processingState: "PROCESSING", expired: false },
  ],
  fetchedAt: 1_766_000_000_000,
};
const PLAY_STATUS: PlayReleaseStatus = {
  tracks: [{ track: "production", releases: [{ versionCodes: [41], status: "inProgress", userFraction: 0.2, notesLocales: ["en-US", "de-DE"] }] }],
  bundles: [{ versionCode: 41, name: "2.0 «Grün» ✓", tracks: ["production"] }],
  fetchedAt: 1_766_000_000_000,
};

const ipa: LocalBuild = { path: "/home/u/orbit/build/Orbit.ipa", fileName: "Orbit.ipa", kind: "ipa", size: 1000, modifiedAt: 5, versionName: "1.3", buildNumber: "54", appId: "com.orbit" };
const aab: LocalBuild = { ...ipa, path: "/home/u/orbit/build/orbit.aab", fileName: "orbit.aab", kind: "aab", appId: "com.orbit.android" };

/** An executor stand-in: an in-memory journal, scripted commands, one connection. */
function testHost(options: { project?: Record<string, unknown>; folder?: string | null; credential?: string | null } = {}) {
  const journal = new Map<string, OperationRecord>();
  let n = 0;
  let fingerprint = "fp-1";
  let access = true;
  const state = { apple: structuredClone(APPLE_STATUS), play: structuredClone(PLAY_STATUS), builds: [ipa] as LocalBuild[] };
  const commands = {
    getAscProjectCredential: vi.fn(async () => (options.credential === undefined ? "asc:k" : options.credential)),
    getPlayProjectCredential: vi.fn(async () => (options.credential === undefined ? "google_play:k" : options.credential)),
    getAppleReleaseStatus: vi.fn(async () => structuredClone(state.apple)),
    getPlayReleaseStatus: vi.fn(async () => structuredClone(state.play)),
    findLocalBuilds: vi.fn(async (input: { kind?: string }) => state.builds.filter((b) => b.kind === input.kind)),
    startBuildUpload: vi.fn(async () => ({ id: "job-1", type: "asc_build_upload", status: "queued", phase: "uploading_build", progress: 0.02, retryCount: 0, cancellable: true, createdAt: 0, updatedAt: 0, recoveryAvailable: false }) as const),
    submitAppleReview: vi.fn(async () => ({ submitted: true, issues: [], status: state.apple })),
    cancelAppleReview: vi.fn(async () => state.apple),
    releaseAppleVersion: vi.fn(async () => state.apple),
    releasePlayBundle: vi.fn(async () => ({ released: true, status: state.play })),
    updatePlayRollout: vi.fn(async () => ({ released: true, status: state.play })),
  };
  const askUser = vi.fn(async () => true);
  const closed = () => new Error("OPERATION_CLOSED:Prepare a new operation");
  const host: StoreToolHost = {
    connectionId: "conn-1",
    commands: commands as unknown as StoreCommands,
    buildDigest: vi.fn(async () => "a".repeat(64)),
    readProject: async () => ({ ascAppId: "123", ascBundleId: "com.orbit", playPackageName: "com.orbit.android", ...options.project }),
    localFolder: () => (options.folder === undefined ? "/home/u/orbit" : options.folder),
    authorize: async () => {
      if (!access) throw new Error("FORBIDDEN:No access");
    },
    publicationFingerprint: async () => fingerprint,
    operations: () => [...journal.values()],
    findOperation: async (id) => journal.get(id) ?? null,
    saveOperation: async (r) => void journal.set(r.id, structuredClone(r)),
    refreshOperations: async () => {},
    validateOperation: async (r) => {
      if (journal.get(r.id)?.status !== "ready" || !access) throw closed();
    },
    claimOperation: async (r) => {
      const stored = journal.get(r.id);
      if (stored?.status !== "ready") throw closed();
      const running = { ...stored, status: "running" as const };
      journal.set(r.id, running);
      return running;
    },
    revisionConflict: (current) => new Error(`REVISION_CONFLICT:Read the current state again (${current})`),
    askUser,
    handles: new Map(),
    newHandle: () => `handle-${++n}`,
  };

  /** Runs a tool as the executor would: prepare and execute calls get a running record first. */
  const call = async (tool: StoreToolName, args: Record<string, unknown>) => {
    let record: OperationRecord | undefined;
    if ("requestId" in args) {
      record = { id: `op-${++n}`, connectionId: "conn-1", projectId: String(args.projectId), tool, input: args, status: "running", createdAt: n, summary: operationLabel(tool, args) };
      journal.set(record.id, record);
    }
    return STORE_TOOL_HANDLERS[tool](args, host, record);
  };
  return {
    host,
    commands,
    askUser,
    journal,
    state,
    call,
    setFingerprint: (f: string) => (fingerprint = f),
    setAccess: (a: boolean) => (access = a),
  };
}

const base = { projectId: "p1" };
const rid = (n: number) => `request-${String(n).padStart(4, "0")}`;

describe("store tools: reading", () => {
  it("answers the store status as the command gives it and lists builds behind fresh handles without paths", async () => {
    const t = testHost();
    await expect(t.call("get_store_status", { ...base, store: "google_play" })).resolves.toEqual(PLAY_STATUS);
    expect(t.commands.getPlayReleaseStatus).toHaveBeenCalledWith({ credentialId: "google_play:k", packageName: "com.orbit.android" });

    t.state.builds.push({ ...ipa, path: "/x/y.ipa", fileName: "y.ipa", versionName: undefined, buildNumber: undefined, appId: undefined }, aab);
    const first = await t.call("list_builds", { ...base, store: "apple" });
    const again = await t.call("list_builds", { ...base, store: "apple" });
    expect(first).toEqual({
      builds: [
        { handle: "handle-1", fileName: "Orbit.ipa", size: 1000, versionName: "1.3", buildNumber: "54", appId: "com.orbit" },
        { handle: "handle-2", fileName: "y.ipa", size: 1000 },
      ],
    });
    expect(JSON.stringify(first)).not.toContain("/home");
    expect((again as { builds: { handle: string }[] }).builds.map((b) => b.handle)).toEqual(["handle-3", "handle-4"]);
    expect(t.commands.findLocalBuilds).toHaveBeenCalledWith({ root: "/home/u/orbit", downloads: false, kind: "ipa" });
  });
});

describe("store tools: failures", () => {
  it.each<[string, (t: ReturnType<typeof testHost>) => Promise<unknown>, string, Parameters<typeof testHost>[0]?]>([
    ["no credential", (t) => t.call("get_store_status", { ...base, store: "apple" }), "STORE_NOT_CONNECTED:Connect this project in Talvoy first", { credential: null }],
    ["no package name", (t) => t.call("prepare_release", { ...base, store: "google_play", action: "rollout", rolloutAction: "halt", requestId: rid(1) }), "STORE_NOT_CONNECTED:Connect this project in Talvoy first", { project: { playPackageName: "" } }],
    ["no folder", (t) => t.call("list_builds", { ...base, store: "apple" }), "FOLDER_REQUIRED:Choose the project folder in Talvoy first", { folder: null }],
    ["an unknown handle", (t) => t.call("prepare_upload", { ...base, store: "apple", buildHandle: "nope", requestId: rid(1) }), "BUILD_UNAVAILABLE:Run list_builds again"],
    ["an Apple rollout", (t) => t.call("prepare_release", { ...base, store: "apple", action: "rollout", versionId: "v13", requestId: rid(1) }), "UNSUPPORTED:Apple rollout is not available"],
    ["a Google Play cancel", (t) => t.call("prepare_release", { ...base, store: "google_play", action: "cancel_review", requestId: rid(1) }), "UNSUPPORTED:Cancel review in Google Play Console"],
    ["a Google Play release without asDraft", (t) => t.call("prepare_release", { ...base, store: "google_play", action: "release", versionCode: 41, track: "beta", saveWithoutReview: false, requestId: rid(1) }), "INVALID_INPUT:asDraft is required"],
    ["an Apple submission without buildId", (t) => t.call("prepare_release", { ...base, store: "apple", action: "submit_review", versionId: "v13", releaseType: "MANUAL", requestId: rid(1) }), "INVALID_INPUT:buildId is required"],
    ["another version", (t) => t.call("prepare_release", { ...base, store: "apple", action: "release", versionId: "v12", requestId: rid(1) }), "INVALID_INPUT:versionId is not the current App Store version"],
    ["a release of a draft", (t) => t.call("prepare_release", { ...base, store: "apple", action: "release", versionId: "v13", requestId: rid(1) }), "INVALID_INPUT:Version 1.3 is draft, not approved for release"],
    ["a cancel of a draft", (t) => t.call("prepare_release", { ...base, store: "apple", action: "cancel_review", versionId: "v13", submissionId: "s", requestId: rid(1) }), "INVALID_INPUT:Version 1.3 is draft, not in review"],
    ["a processing build", (t) => t.call("prepare_release", { ...base, store: "apple", action: "submit_review", versionId: "v13", buildId: "b53", releaseType: "MANUAL", requestId: rid(1) }), "INVALID_INPUT:Build is still processing"],
    ["a foreign build", (t) => t.call("prepare_release", { ...base, store: "apple", action: "submit_review", versionId: "v13", buildId: "b99", releaseType: "MANUAL", requestId: rid(1) }), "INVALID_INPUT:buildId is not a build of this version"],
    ["an unknown operation", (t) => t.call("operation_status", { ...base, operationId: "op-x" }), "NOT_FOUND:Operation not found"],
  ])("%s", async (_name, run, message, options) => {
    await expect(run(testHost(options))).rejects.toThrow(message);
  });

  it("refuses a release of a version in review with its phase, and a cancel with another submission", async () => {
    const t = testHost();
    t.state.apple.current!.phase = "in_review";
    t.state.apple.submission = { id: "sub-1", state: "WAITING_FOR_REVIEW" };
    await expect(t.call("prepare_release", { ...base, store: "apple", action: "release", versionId: "v13", requestId: rid(1) })).rejects.toThrow("INVALID_INPUT:Version 1.3 is in_review, not approved for release");
    await expect(t.call("prepare_release", { ...base, store: "apple", action: "cancel_review", versionId: "v13", submissionId: "sub-2", requestId: rid(2) })).rejects.toThrow("INVALID_INPUT:submissionId is not the current review submission");
  });

  it("refuses a handle listed for another store or project", async () => {
    const t = testHost();
    await t.call("list_builds", { ...base, store: "apple" });
    await expect(t.call("prepare_upload", { ...base, store: "google_play", buildHandle: "handle-1", requestId: rid(1) })).rejects.toThrow("BUILD_UNAVAILABLE:Run list_builds again");
    await expect(t.call("prepare_upload", { projectId: "p2", store: "apple", buildHandle: "handle-1", requestId: rid(2) })).rejects.toThrow("BUILD_UNAVAILABLE:Run list_builds again");
  });

  it("refuses a further prepare while 32 operations wait, counting a running publication without a job", async () => {
    const t = testHost();
    for (let i = 0; i < 31; i++) t.journal.set(`w${i}`, { id: `w${i}`, connectionId: "conn-1", projectId: "p1", tool: "prepare_release", input: {}, status: "ready", createdAt: 0, summary: "" });
    t.journal.set("pub", { id: "pub", connectionId: "conn-1", projectId: "p1", tool: "prepare_publish", input: {}, status: "running", createdAt: 0, summary: "" });
    await expect(t.call("prepare_release", { ...base, store: "google_play", action: "rollout", rolloutAction: "halt", requestId: rid(1) })).rejects.toThrow("BUSY:Execute pending operations first");
    t.journal.set("pub", { ...t.journal.get("pub")!, jobId: "job-9" });
    await expect(t.call("prepare_release", { ...base, store: "google_play", action: "rollout", rolloutAction: "halt", requestId: rid(2) })).resolves.toMatchObject({ status: "ready" });
  });

  it("refuses to execute an operation of another tool, another connection or one that is closed", async () => {
    const t = testHost();
    t.journal.set("edit", { id: "edit", connectionId: "conn-1", projectId: "p1", tool: "update_listing", input: {}, status: "ready", createdAt: 0, summary: "" });
    t.journal.set("theirs", { id: "theirs", connectionId: "conn-2", projectId: "p1", tool: "prepare_release", input: {}, status: "ready", createdAt: 0, summary: "" });
    await expect(t.call("execute_operation", { ...base, operationId: "edit", requestId: rid(1) })).rejects.toThrow("INVALID_OPERATION:Prepare a store operation first");
    await expect(t.call("execute_operation", { ...base, operationId: "theirs", requestId: rid(2) })).rejects.toThrow("NOT_FOUND:Operation not found");

    const ready = (await t.call("prepare_release", { ...base, store: "google_play", action: "rollout", rolloutAction: "halt", requestId: rid(3) })) as { operationId: string };
    t.setAccess(false);
    await expect(t.call("execute_operation", { ...base, operationId: ready.operationId, requestId: rid(4) })).rejects.toThrow("OPERATION_CLOSED:Prepare a new operation");
    expect(t.journal.get(ready.operationId)!.status).toBe("ready");
  });
});

describe("store tools: releases", () => {
  const rollout = { ...base, store: "google_play", action: "rollout", rolloutAction: "percent", rolloutPercent: 50, requestId: rid(1) };

  it("prepares with the status as snapshot, asks, and completes; an identical execute answers the record", async () => {
    const t = testHost();
    const prepared = (await t.call("prepare_release", rollout)) as { operationId: string; status: string; summary: string; result: unknown };
    expect(prepared).toEqual({ operationId: "op-1", status: "ready", summary: "Change rollout", result: { app: "com.orbit.android", remote: withoutFetchedAt(PLAY_STATUS) } });

    const done = await t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(2) });
    expect(t.askUser).toHaveBeenCalledWith("Your assistant wants to change the rollout on Google Play.");
    expect(t.commands.updatePlayRollout).toHaveBeenCalledWith({ credentialId: "google_play:k", packageName: "com.orbit.android", action: "percent", saveWithoutReview: false, percent: 50 });
    expect(done).toMatchObject({ operationId: "op-1", status: "completed", result: { released: true } });
    expect(done).not.toHaveProperty("error");

    await t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(3) });
    expect(t.commands.updatePlayRollout).toHaveBeenCalledTimes(1);
  });

  it("leaves the operation ready when the user denies, and runs it when allowed later", async () => {
    const t = testHost();
    await t.call("prepare_release", rollout);
    t.askUser.mockResolvedValueOnce(false);
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(2) })).rejects.toThrow("DECLINED:The user did not allow this in Talvoy");
    expect(t.journal.get("op-1")!.status).toBe("ready");
    expect(t.commands.updatePlayRollout).not.toHaveBeenCalled();
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(3) })).resolves.toMatchObject({ status: "completed" });
    expect(t.askUser).toHaveBeenCalledTimes(2);
  });

  it("refuses as a revision conflict before asking when the store status or the content changed", async () => {
    const t = testHost();
    await t.call("prepare_release", rollout);
    t.state.play.tracks[0]!.releases[0]!.userFraction = 0.5;
    const current = await contentDigest(withoutFetchedAt(t.state.play));
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(2) })).rejects.toThrow(`REVISION_CONFLICT:Read the current state again (${current})`);
    expect(t.askUser).not.toHaveBeenCalled();
    expect(t.journal.get("op-1")!.status).toBe("ready");

    // A new read time alone changes nothing.
    t.state.play = { ...structuredClone(PLAY_STATUS), fetchedAt: 1 };
    t.setFingerprint("fp-2");
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(3) })).rejects.toThrow("REVISION_CONFLICT:Read the current state again (fp-2)");
    t.setFingerprint("fp-1");
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(4) })).resolves.toMatchObject({ status: "completed" });
  });

  it("ends a refused Google Play release failed with the store's answer, and a failed call unknown", async () => {
    const t = testHost();
    const refusal = { released: false, issue: { kind: "version_code_used", detail: "Google Play 403: APK version code already used" } };
    t.commands.releasePlayBundle.mockResolvedValueOnce(refusal as never);
    await t.call("prepare_release", { ...base, store: "google_play", action: "release", versionCode: 41, track: "beta", asDraft: false, saveWithoutReview: true, releaseNotes: [{ locale: "en-US", text: "Fixes", extra: 1 }], requestId: rid(1) });
    await expect(t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(2) })).resolves.toEqual({ operationId: "op-1", status: "failed", summary: "Release version", result: refusal });
    expect(t.commands.releasePlayBundle).toHaveBeenCalledWith({ credentialId: "google_play:k", packageName: "com.orbit.android", track: "beta", versionCode: 41, asDraft: false, saveWithoutReview: true, releaseNotes: [{ locale: "en-US", text: "Fixes" }] });

    t.commands.releasePlayBundle.mockRejectedValueOnce(new Error("Could not reach Google Play"));
    await t.call("prepare_release", { ...base, store: "google_play", action: "release", versionCode: 41, track: "beta", asDraft: false, saveWithoutReview: true, requestId: rid(3) });
    await expect(t.call("execute_operation", { ...base, operationId: "op-3", requestId: rid(4) })).rejects.toThrow("Could not reach Google Play");
    expect(t.journal.get("op-3")).toMatchObject({ status: "unknown", error: "Could not reach Google Play. Read the store state before retrying." });
  });

  it("submits an App Store version with the encryption answer only when given", async () => {
    const t = testHost();
    await t.call("prepare_release", { ...base, store: "apple", action: "submit_review", versionId: "v13", buildId: "b52", releaseType: "MANUAL", requestId: rid(1) });
    await t.call("execute_operation", { ...base, operationId: "op-1", requestId: rid(2) });
    expect(t.askUser).toHaveBeenCalledWith("Your assistant wants to send a build to review on App Store Connect.");
    expect(t.commands.submitAppleReview).toHaveBeenCalledWith({ credentialId: "asc:k", appId: "123", versionId: "v13", buildId: "b52", releaseType: "MANUAL" });
  });
});

describe("store tools: uploads", () => {
  async function prepared(t: ReturnType<typeof testHost>, track?: string) {
    await t.call("list_builds", { ...base, store: "apple" });
    return t.call("prepare_upload", { ...base, store: "apple", buildHandle: "handle-1", requestId: rid(1), ...(track ? { track } : {}) });
  }

  it("starts the upload with the digest taken at preparation, without asking, and stays running with the job", async () => {
    const t = testHost();
    await expect(prepared(t)).resolves.toMatchObject({ status: "ready", summary: "Upload build", result: { app: "123", sha256: "a".repeat(64), build: { handle: "handle-1", fileName: "Orbit.ipa", size: 1000, appId: "com.orbit" } } });
    await expect(t.call("execute_operation", { ...base, operationId: "op-2", requestId: rid(2) })).resolves.toMatchObject({ status: "running" });
    expect(t.askUser).not.toHaveBeenCalled();
    expect(t.commands.startBuildUpload).toHaveBeenCalledWith({ credentialId: "asc:k", store: "apple", app: "123", expectedId: "com.orbit", expectedSha256: "a".repeat(64), path: ipa.path });
    expect(t.journal.get("op-2")!.jobId).toBe("job-1");
  });

  it.each<[string, (t: ReturnType<typeof testHost>) => void, string]>([
    ["the handles were cleared", (t) => t.host.handles.clear(), "BUILD_UNAVAILABLE:Prepare the upload again"],
    ["the folder was unlinked", (t) => (t.host.localFolder = () => null), "FOLDER_REQUIRED:Choose the project folder first"],
    ["the build was rebuilt", (t) => (t.state.builds = [{ ...ipa, modifiedAt: 6 }]), "BUILD_CHANGED:Prepare the upload again"],
    ["the bundle identifier was removed", (t) => (t.host.readProject = async () => ({ ascAppId: "123", ascBundleId: "" })), "APP_ID_REQUIRED:Connect the app first"],
    ["no digest was kept", (t) => (t.journal.get("op-2")!.snapshot = { app: "123" }), "BUILD_CHANGED:Prepare the upload again"],
  ])("fails when %s and leaves the operation unknown, uploading nothing", async (_name, change, message) => {
    const t = testHost();
    await prepared(t);
    change(t);
    await expect(t.call("execute_operation", { ...base, operationId: "op-2", requestId: rid(2) })).rejects.toThrow(message);
    expect(t.commands.startBuildUpload).not.toHaveBeenCalled();
    expect(t.journal.get("op-2")).toMatchObject({ status: "unknown", error: `${message}. Read the store state before retrying.` });
  });
});

describe("status digest", () => {
  it("equals Python's sha256 of json.dumps with sorted keys and compact separators", async () => {
    const fixtures = [withoutFetchedAt(APPLE_STATUS), withoutFetchedAt(PLAY_STATUS), { "é": 1, e: [true, null, "a\"b\\c\n\u0001"], z: { b: 0.25, a: -3 }, "😀": "x", "\uffff": 2 }];
    const script = "import hashlib,json,sys\nfor line in sys.stdin.read().splitlines():\n  v=json.loads(line)\n  print(hashlib.sha256(json.dumps(v,sort_keys=True,separators=(',',':'),ensure_ascii=False).encode('utf-8')).hexdigest())";
    const python = execFileSync("/usr/bin/python3", ["-c", script], { input: fixtures.map((f) => JSON.stringify(f)).join("\n") }).toString().trim().split("\n");
    expect(await Promise.all(fixtures.map((f) => contentDigest(f)))).toEqual(python);
    expect(canonicalJson({ b: undefined, a: [undefined] })).toBe('{"a":[null]}');
  });
});

describe("argument schemas", () => {
  const ajv = new Ajv2020({ strict: true });
  const valid = (tool: StoreToolName, value: unknown) => ajv.validate(inputJsonSchema(CATALOGUE[tool].schema), value);

  it.each<[StoreToolName, Record<string, unknown>, boolean]>([
    ["get_store_status", { projectId: "p".repeat(200), store: "apple" }, true],
    ["get_store_status", { projectId: "p".repeat(201), store: "apple" }, false],
    ["get_store_status", { projectId: "", store: "apple" }, false],
    ["get_store_status", { projectId: "p", store: "amazon" }, false],
    ["list_builds", { projectId: "p", store: "google_play", path: "/etc" }, false],
    ["prepare_upload", { projectId: "p", store: "apple", buildHandle: "h", requestId: "12345678" }, true],
    ["prepare_upload", { projectId: "p", store: "apple", buildHandle: "h", requestId: "1234567" }, false],
    ["prepare_upload", { projectId: "p", store: "apple", buildHandle: "h", requestId: "r".repeat(129) }, false],
    ["prepare_upload", { projectId: "p", store: "apple", buildHandle: "h", requestId: "12345678", track: "qa" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "rollout", rolloutPercent: 1, requestId: "12345678" }, true],
    ["prepare_release", { projectId: "p", store: "google_play", action: "rollout", rolloutPercent: 100, requestId: "12345678" }, true],
    ["prepare_release", { projectId: "p", store: "google_play", action: "rollout", rolloutPercent: 0.5, requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "rollout", rolloutPercent: 100.5, requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", versionCode: 0, requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", versionCode: 1.5, requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", releaseNotes: [{ locale: "pt-BR", text: "t".repeat(500), note: "kept out later" }], requestId: "12345678" }, true],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", releaseNotes: [{ locale: "fil", text: "x" }, { locale: "zh-Hans", text: "x" }], requestId: "12345678" }, true],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", releaseNotes: [{ locale: "EN", text: "x" }], requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", releaseNotes: [{ locale: "en-US", text: "t".repeat(501) }], requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "google_play", action: "release", releaseNotes: Array.from({ length: 101 }, () => ({ locale: "en", text: "x" })), requestId: "12345678" }, false],
    ["prepare_release", { projectId: "p", store: "apple", action: "publish", requestId: "12345678" }, false],
    ["execute_operation", { projectId: "p", operationId: "o", requestId: "12345678" }, true],
    ["execute_operation", { projectId: "p", operationId: "o" }, false],
    ["operation_status", { projectId: "p", operationId: "o", requestId: "12345678" }, false],
  ])("%s %j valid: %s", (tool, value, ok) => expect(valid(tool, value)).toBe(ok));

  it("marks only the reading tools read-only", () => {
    expect(STORE_TOOL_NAMES.filter((n) => CATALOGUE[n].readOnly)).toEqual(["get_store_status", "list_builds", "operation_status"]);
  });
});

describe("native parts", () => {
  it("asks with the application's warning dialog and reads the digest by path", async () => {
    const bridge = installFakeBridge({ "plugin:dialog|message": () => false, mcp_build_digest: () => "b".repeat(64) });
    try {
      await expect(askAssistantPermission("Your assistant wants to release on Google Play.")).resolves.toBe(false);
      expect(bridge.calls("plugin:dialog|message")).toEqual([
        { message: "Your assistant wants to release on Google Play.", title: "Allow your assistant?", kind: "warning", buttons: "OkCancel", okLabel: "Allow", cancelLabel: "Deny" },
      ]);
      await expect(nativeBuildDigest("/home/u/orbit/build/Orbit.ipa")).resolves.toBe("b".repeat(64));
      expect(bridge.calls("mcp_build_digest")).toEqual([{ path: "/home/u/orbit/build/Orbit.ipa" }]);
    } finally {
      bridge.remove();
    }
  });
});
