import { describe, expect, it, vi } from "vitest";
import type { TalvoyBridge } from "./bridge";
import { createCommandClient, createLazyCommandClient } from "./commandClient";
import { createDemoBackend } from "./demoBackend";
import { OPERATIONS, type CommandOperations } from "./operations";
import { base64Utf8 } from "./invoke";

function fakeBridge(answer: (command: string, payload: unknown) => unknown = () => null) {
  const invoke = vi.fn(async (command: string, payload: unknown) => answer(command, payload));
  const bridge: TalvoyBridge = { invoke, registerCallback: vi.fn(() => 1), unregisterCallback: vi.fn() };
  return { bridge, invoke, client: createCommandClient(() => bridge) };
}

const config = { deploymentUrl: "https://example.convex.cloud" };

describe("CommandClient argument shapes", () => {
  type Case = [keyof CommandOperations, unknown[], string, Record<string, unknown>];
  const cases: Case[] = [
    ["listJobs", [], "list_jobs", {}],
    ["chooseProjectFolder", [], "choose_project_folder", {}],
    ["getAscProjectCredential", ["p1"], "get_asc_project_credential", { input: { projectId: "p1" } }],
    ["executeAscPublish", ["plan-1"], "execute_asc_publish", { input: { planId: "plan-1" } }],
    ["executePlayPublish", ["plan-2"], "execute_play_publish", { input: { planId: "plan-2" } }],
    ["retryJob", ["j"], "retry_job", { input: { jobId: "j" } }],
    ["listAscApps", ["asc:1"], "list_asc_apps", { input: { credentialId: "asc:1" } }],
    ["saveAscCredential", [{ label: "k", keyId: "K", privateKeyPem: "P" }], "save_asc_credential", { input: { label: "k", keyId: "K", privateKeyPem: "P" } }],
    ["writeProjectFile", [{ root: "/r", path: "a.md", content: "x", extra: 1 }], "write_project_file", { root: "/r", path: "a.md", content: "x" }],
    ["findSplashLogo", ["/r", ["logo.png"]], "find_splash_logo", { root: "/r", preferred: ["logo.png"] }],
    ["readApprovedFiles", [["/a"]], "read_approved_project_files", { paths: ["/a"] }],
    ["pickBuildFile", [{ kind: "ipa" }], "pick_build_file", { kind: "ipa" }],
    ["authGetAccessToken", [config], "auth_get_access_token", { config }],
    ["authGetAccessToken", [config, true], "auth_get_access_token", { config, forceRefreshToken: true }],
    ["authSignOut", [config], "auth_sign_out", { config }],
  ];

  it.each(cases)("%s%j sends %s with its arguments", async (operation, args, command, payload) => {
    const { client, invoke } = fakeBridge();
    await (client[operation] as (...a: unknown[]) => Promise<unknown>)(...args);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0]![0]).toBe(command);
    expect(invoke.mock.calls[0]![1]).toStrictEqual(payload);
  });

  it("sends no key for an undefined argument", async () => {
    const { client, invoke } = fakeBridge();
    await client.authGetAccessToken(config);
    await client.pickBuildFile({ kind: "aab", root: undefined });
    for (const call of invoke.mock.calls) {
      expect(Object.values(call[1] as object)).not.toContain(undefined);
    }
    expect("forceRefreshToken" in (invoke.mock.calls[0]![1] as object)).toBe(false);
    expect("root" in (invoke.mock.calls[1]![1] as object)).toBe(false);
  });

  it("passes results and failure texts through unchanged", async () => {
    const { client } = fakeBridge((command) => {
      if (command === "get_asc_project_credential") return null;
      if (command === "list_jobs") return [];
      throw "REMOTE_CHANGED: The listing changed elsewhere.";
    });
    await expect(client.getAscProjectCredential("unbound")).resolves.toBeNull();
    await expect(client.listJobs()).resolves.toEqual([]);
    await expect(client.pullAscProject({ credentialId: "c", appId: "a", versionId: "v" })).rejects.toBe(
      "REMOTE_CHANGED: The listing changed elsewhere.",
    );
  });

  it("has the same 82 operations as the demonstration back end", () => {
    const demo = createDemoBackend();
    expect(Object.keys(OPERATIONS)).toHaveLength(82);
    expect(Object.keys(demo).sort()).toEqual(Object.keys(OPERATIONS).sort());
    expect(new Set(Object.values(OPERATIONS).map(([command]) => command)).size).toBe(82);
  });
});

describe("the stand-in client loaded on first use", () => {
  it("loads the stand-in once, at the first call, and answers from it", async () => {
    const demo = createDemoBackend({ now: () => 0 });
    const load = vi.fn(async () => demo);
    const client = createLazyCommandClient(load);
    expect(Object.keys(client).sort()).toEqual(Object.keys(OPERATIONS).sort());
    expect(load).not.toHaveBeenCalled();
    const [jobs, again] = await Promise.all([client.listJobs(), client.listJobs()]);
    expect(jobs).toEqual(await demo.listJobs());
    expect(again).toEqual(jobs);
    expect(load).toHaveBeenCalledOnce();
  });
});

describe("base64Utf8", () => {
  it.each([
    ["", ""],
    ["a.png", "YS5wbmc="],
    ["Ünïcode/ß", "w5xuw69jb2RlL8Of"],
  ])("%j gives %j", (text, encoded) => {
    expect(base64Utf8(text)).toBe(encoded);
  });
});
