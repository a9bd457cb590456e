import { afterEach, describe, expect, it, vi } from "vitest";
import { queueFor, REGISTER_EVERY_MS, startMcpHost } from "./host";
import { testExecutor } from "./testExecutor";
import type { Args } from "./tools";

afterEach(() => vi.useRealTimers());

function hosted(tools: Parameters<typeof testExecutor>[0] = {}) {
  const setup = testExecutor(tools);
  const handlers = new Map<string, (payload: unknown) => void>();
  const replies: Args[] = [];
  setup.commands.mcp_reply = (args) => void replies.push(args);
  const listen = async <T,>(event: string, handler: (payload: T) => void) => {
    handlers.set(event, handler as (payload: unknown) => void);
    return () => handlers.delete(event);
  };
  const stop = startMcpHost("u1", setup.executor, { invoke: setup.invoke as never, listen });
  const send = (name: string, args: Args) => {
    const call = setup.call(name, args);
    handlers.get("talvoy:mcp-request")!(call);
    return call.id;
  };
  const registrations = () => setup.invoke.mock.calls.filter((c) => c[0] === "mcp_register").map((c) => c[1] as Args);
  return { ...setup, handlers, replies, stop, send, registrations };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

describe("MCP host", () => {
  it("puts reads beside the write queue and imports in a queue of their own", () => {
    expect(["__authorize", "list_projects", "get_design", "operation_status"].map(queueFor)).toEqual(["now", "now", "now", "now"]);
    expect(["update_brief", "execute_operation", "made_up"].map(queueFor)).toEqual(["writes", "writes", "writes"]);
    expect(queueFor("import_media")).toBe("import");
  });

  it("answers a read while a write waits, and writes in arrival order", async () => {
    const order: string[] = [];
    let release!: () => void;
    const { send, replies, stop } = hosted({
      update_brief: async () => {
        order.push("brief");
        await new Promise<void>((resolve) => (release = resolve));
        return { revision: "r" };
      },
      update_listing: async () => void order.push("listing"),
      get_project: async () => ({ project: { id: "p1" } }),
    });
    await flush();
    const write = send("update_brief", { projectId: "p1", expectedRevision: "r0", brief: null, requestId: "req-0001" });
    const second = send("update_listing", { projectId: "p1", store: "apple", locale: "de", expectedRevision: 0, fields: {}, requestId: "req-0002" });
    const read = send("get_project", { projectId: "p1" });
    await vi.waitFor(() => expect(replies.map((r) => r.id)).toEqual([read]));
    // The write may still be on its way to its handler when the read is answered.
    await vi.waitFor(() => expect(order).toEqual(["brief"]));
    expect(replies.map((r) => r.id)).toEqual([read]);
    release();
    await vi.waitFor(() => expect(replies.map((r) => r.id)).toEqual([read, write, second]));
    expect(order).toEqual(["brief", "listing"]);
    expect(replies[2]).toEqual({ id: second, result: { ok: true } });
    stop();
  });

  it("registers the catalogue once, then renews every 10 seconds and refreshes records", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { registrations, executor, stop, invoke } = hosted();
    await vi.waitFor(() => expect(registrations()).toHaveLength(1));
    expect(registrations()[0]!.userId).toBe("u1");
    expect(registrations()[0]!.tools).toHaveLength(45);
    const refresh = vi.spyOn(executor, "refreshOperations");
    await vi.advanceTimersByTimeAsync(REGISTER_EVERY_MS);
    expect(registrations()[1]).toEqual({ userId: "u1" });
    await vi.waitFor(() => expect(refresh).toHaveBeenCalled());
    stop();
    expect(invoke.mock.calls.some((c) => c[0] === "mcp_suspend")).toBe(true);
    await vi.advanceTimersByTimeAsync(REGISTER_EVERY_MS * 3);
    expect(registrations()).toHaveLength(2);
  });

  it("sends no reply once stopped and cancels ready records on revocation", async () => {
    const { replies, stop, handlers, executor, journal } = hosted({ get_project: async () => ({}) });
    await flush();
    await executor.saveOperation({
      id: "op", userId: "u1", connectionId: "mcp:c1", projectId: "p1", tool: "prepare_upload", input: {},
      fingerprint: "f", status: "ready", createdAt: 1, summary: "Upload build",
    });
    handlers.get("talvoy:mcp-revoked")!("mcp:c1");
    await vi.waitFor(() => expect(journal.get("op")!.status).toBe("cancelled"));
    const revoked = handlers.get("talvoy:mcp-request")!;
    stop();
    revoked({ id: "late", connectionId: "mcp:c1", userId: "u1", name: "get_project", arguments: { projectId: "p1" } });
    await flush();
    expect(replies).toEqual([]);
    expect(executor.useMcp.getState().operations).toEqual([]);
  });
});
