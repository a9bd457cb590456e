import { afterEach, describe, expect, it, vi } from "vitest";
import type { TalvoyBridge } from "./bridge";
import { emitTo, listen, once } from "./events";

function installBridge() {
  const callbacks = new Map<number, (m: unknown) => void>();
  let next = 0;
  const invoke = vi.fn(async (command: string, _payload?: unknown) => (command === "plugin:event|listen" ? 77 : null));
  const bridge: TalvoyBridge = {
    invoke,
    registerCallback: (handler) => {
      callbacks.set(++next, handler);
      return next;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
  };
  window.__TALVOY_BRIDGE__ = bridge;
  const deliver = (payload: unknown) => callbacks.forEach((h) => h({ event: "e", id: 77, payload }));
  return { invoke, callbacks, deliver };
}

afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
});

describe("native events", () => {
  it("listens through the event plug-in and unlistens with the event id", async () => {
    const { invoke, callbacks, deliver } = installBridge();
    const handler = vi.fn();
    const unlisten = await listen("quit-requested", handler);
    expect(invoke).toHaveBeenCalledWith("plugin:event|listen", { event: "quit-requested", target: { kind: "Any" }, handler: 1 });
    deliver(null);
    expect(handler).toHaveBeenCalledWith({ event: "e", id: 77, payload: null });
    unlisten();
    expect(callbacks.size).toBe(0);
    expect(invoke).toHaveBeenLastCalledWith("plugin:event|unlisten", { event: "quit-requested", eventId: 77 });
  });

  it("names a window label as the target and delivers once", async () => {
    const { invoke, deliver } = installBridge();
    const handler = vi.fn();
    await once("x", handler, { target: "main" });
    expect(invoke.mock.calls[0]![1]).toMatchObject({ target: { kind: "AnyLabel", label: "main" } });
    deliver(1);
    deliver(2);
    expect(handler).toHaveBeenCalledTimes(1);
    await emitTo("main", "ping", 3);
    expect(invoke).toHaveBeenLastCalledWith("plugin:event|emit_to", { target: { kind: "AnyLabel", label: "main" }, event: "ping", payload: 3 });
  });

  it("unlistens quietly once the page has left the application", async () => {
    const { invoke, callbacks } = installBridge();
    const unlisten = await listen("quit-requested", () => {});
    delete window.__TALVOY_BRIDGE__;
    expect(() => unlisten()).not.toThrow();
    expect(callbacks.size).toBe(0);
    expect(invoke).not.toHaveBeenCalledWith("plugin:event|unlisten", expect.anything());
  });

  it("never calls handlers outside the application", async () => {
    const handler = vi.fn();
    const unlisten = await listen("quit-requested", handler);
    // A bridge that turns up later knows nothing of the listener.
    const { invoke, callbacks, deliver } = installBridge();
    deliver(null);
    unlisten();
    expect(handler).not.toHaveBeenCalled();
    expect(callbacks.size).toBe(0);
    expect(invoke).not.toHaveBeenCalled();
  });
});
