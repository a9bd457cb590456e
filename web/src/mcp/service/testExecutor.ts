import { vi } from "vitest";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import type { NativeJob } from "../../native/types";
import type { OperationRecord, StoreToolHost } from "../storeTools";
import { createExecutor } from "./executor";
import type { Args, ForwardedCall, ToolRegistry } from "./tools";

/**
 * An executor over an in-memory journal, a fake backend and scripted commands; `user` is the
 * signed-in user and `jobs` the native job list.
 */
export function testExecutor(tools: ToolRegistry = {}, handlers: FakeHandlers = {}, storeCommands: Partial<StoreToolHost["commands"]> = {}) {
  const journal = new Map<string, OperationRecord>();
  const state = { user: "u1" as string | null, jobs: [] as NativeJob[], settled: true };
  const commands: Record<string, (args: Args) => unknown> = {
    mcp_journal: ({ entry }) => {
      if (entry === null) return [...journal.values()].filter((r) => r.userId === state.user);
      journal.set((entry as OperationRecord).id, structuredClone(entry as OperationRecord));
      return null;
    },
    mcp_find_operation: ({ id }) => journal.get(String(id)) ?? null,
  };
  const invoke = vi.fn(async (command: string, args: Args = {}) => (commands[command] ? commands[command](args) : null));
  const backend = createFakeBackend({
    ...handlers,
    queries: {
      "mcp:authorize": ({ projectId }) => {
        if (projectId === "elsewhere") throw new Error("Project not found");
        return { userId: state.user };
      },
      "mcp:listProjects": () => ({ userId: state.user, projects: [{ id: "p1", name: "Orbit" }] }),
      ...handlers.queries,
    },
  });
  const storeParts: Pick<StoreToolHost, "commands" | "buildDigest" | "askUser" | "handles" | "newHandle"> = {
    commands: storeCommands as StoreToolHost["commands"],
    buildDigest: async () => "0".repeat(64),
    askUser: vi.fn(async () => false),
    handles: new Map(),
    newHandle: () => "handle-1",
  };
  const executor = createExecutor({
    invoke: invoke as never,
    backend,
    signedInUser: () => state.user,
    now: () => 1_766_000_000_000,
    settleUnsaved: async () => state.settled,
    listJobs: async () => state.jobs,
    localFolder: () => null,
    storeParts,
    tools,
  });
  let next = 0;
  const call = (name: string, args: Args, connectionId = "mcp:c1"): ForwardedCall => ({
    id: `bridge-${++next}`,
    connectionId,
    userId: "u1",
    name,
    arguments: args,
  });
  const run = (name: string, args: Args, connectionId?: string) => executor.handleMcp(call(name, args, connectionId));
  return { executor, journal, state, commands, invoke, backend, storeParts, call, run };
}

/** The error text a promise fails with. */
export async function failure(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  throw new Error("expected a failure");
}
