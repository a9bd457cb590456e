import { describe, expect, it, vi } from "vitest";
import type { BackendClient } from "./client";
import { createLazyBackendClient } from "./lazyClient";

/** A client that writes down what reaches it. */
function recordingClient(calls: string[]): BackendClient {
  return {
    query: async (ref) => (calls.push(`query ${String(ref)}`), "answer") as never,
    mutation: async (ref) => (calls.push(`mutation ${String(ref)}`), null) as never,
    action: async (ref) => (calls.push(`action ${String(ref)}`), null) as never,
    watch: (ref, _args, onUpdate) => {
      calls.push(`watch ${String(ref)}`);
      onUpdate("live" as never);
      return () => calls.push(`unwatch ${String(ref)}`);
    },
    watchPaginated: (ref) => {
      calls.push(`paginate ${String(ref)}`);
      return { loadMore: (n) => calls.push(`more ${n}`), stop: () => calls.push("stop pages") };
    },
    connectionState: () => ({ connected: true, everConnected: true }),
    subscribeConnection: () => () => {},
    setAuth: () => calls.push("setAuth"),
    clearAuth: () => calls.push("clearAuth"),
  };
}

describe("backend client loaded on first use", () => {
  it("loads nothing for the connection state or a sign-out before the first use", async () => {
    const load = vi.fn(async () => recordingClient([]));
    const client = createLazyBackendClient(load);
    client.clearAuth();
    expect(client.connectionState()).toEqual({ connected: false, everConnected: false });
    await Promise.resolve();
    expect(load).not.toHaveBeenCalled();
  });

  it("loads once, passes the calls made meanwhile on in order and the loaded connection state to its listeners", async () => {
    const calls: string[] = [];
    const load = vi.fn(async () => recordingClient(calls));
    const client = createLazyBackendClient(load);
    const updates: unknown[] = [];
    const states: unknown[] = [];
    client.subscribeConnection((state) => states.push(state));
    client.setAuth(async () => "token", () => {});
    const pages = client.watchPaginated("items:list", {}, 10, () => {});
    pages.loadMore(5);
    client.watch("items:get", {}, (value) => updates.push(value));
    const stopped = client.watch("items:other", {}, (value) => updates.push(value));
    stopped();
    client.clearAuth();
    await expect(client.query("items:count")).resolves.toBe("answer");
    expect(load).toHaveBeenCalledOnce();
    expect(calls).toEqual(["setAuth", "paginate items:list", "more 5", "watch items:get", "clearAuth", "query items:count"]);
    expect(updates).toEqual(["live"]);
    expect(states).toEqual([{ connected: true, everConnected: true }]);
    expect(client.connectionState()).toEqual({ connected: true, everConnected: true });
    pages.stop();
    expect(calls.at(-1)).toBe("stop pages");
  });

  it("fails the calls of a load that fails, and loads again on the next use", async () => {
    const calls: string[] = [];
    const load = vi.fn().mockRejectedValueOnce(new Error("chunk missing")).mockResolvedValue(recordingClient(calls));
    const client = createLazyBackendClient(load);
    const watchFailed = vi.fn();
    const accepted = vi.fn();
    client.watch("items:get", {}, () => {}, watchFailed);
    client.setAuth(async () => "token", accepted);
    await expect(client.query("items:count")).rejects.toThrow("chunk missing");
    expect(watchFailed).toHaveBeenCalledWith(new Error("chunk missing"));
    expect(accepted).toHaveBeenCalledWith(false);
    await expect(client.mutation("items:add")).resolves.toBeNull();
    expect(load).toHaveBeenCalledTimes(2);
    expect(calls).toEqual(["mutation items:add"]);
  });
});
