import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import { LoadingGate, useConnectionStatus } from "./connection";

function Status() {
  return <output>{useConnectionStatus()}</output>;
}

function mount(backend: FakeBackend, ui = <Status />) {
  return render(<BackendContext.Provider value={backend}>{ui}</BackendContext.Provider>);
}

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const status = () => screen.getByRole("status").textContent;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("connection status", () => {
  // The status and the loading gate, sampled every 100 ms; the result lists the spans [from, to)
  // in which the status read "reconnecting".
  async function reconnectingSpans(backend: FakeBackend, changes: Record<number, boolean>, until: number) {
    const view = mount(backend, <><Status /><LoadingGate>Loading…</LoadingGate></>);
    const spans: [number, number][] = [];
    let from: number | null = null;
    for (let t = 0; t <= until; t += 100) {
      if (t > 0) await advance(100);
      const change = changes[t];
      if (change !== undefined) act(() => backend.setConnection({ connected: change }));
      const reconnecting = view.container.querySelector("output")!.textContent === "reconnecting";
      expect(screen.queryByText("You are offline") !== null, `gate at ${t} ms`).toBe(reconnecting);
      if (reconnecting && from === null) from = t;
      if (!reconnecting && from !== null) {
        spans.push([from, t]);
        from = null;
      }
    }
    if (from !== null) spans.push([from, until + 100]);
    view.unmount();
    return spans;
  }

  it.each([
    { drop: 500, spans: [] },
    { drop: 2000, spans: [] },
    { drop: 2900, spans: [] },
    { drop: 5000, spans: [[4000, 16_000]] },
  ])("after a $drop ms drop from 1 s, reads reconnecting in $spans", async ({ drop, spans }) => {
    const backend = createFakeBackend();
    const changes = { 1000: false, [1000 + drop]: true };
    expect(await reconnectingSpans(backend, changes, 1000 + drop + 12_000)).toEqual(spans);
  });

  it.each([
    { connectsAt: 12_000, spans: [[8000, 22_000]] },
    { connectsAt: 5000, spans: [] },
  ])("never connected before, connecting at $connectsAt ms reads reconnecting in $spans", async ({ connectsAt, spans }) => {
    const backend = createFakeBackend();
    backend.setConnection({ connected: false, everConnected: false });
    expect(await reconnectingSpans(backend, { [connectsAt]: true }, 25_000)).toEqual(spans);
  });

  it("reads reconnecting from the 3rd second of a 5 s drop until 10 s after the return", async () => {
    const backend = createFakeBackend();
    mount(backend);
    act(() => backend.setConnection({ connected: false }));
    await advance(2900);
    expect(status()).toBe("online");
    await advance(200);
    expect(status()).toBe("reconnecting");
    await advance(1900);
    act(() => backend.setConnection({ connected: true }));
    await advance(9900);
    expect(status()).toBe("reconnecting");
    await advance(200);
    expect(status()).toBe("online");
  });

  it("stays reconnecting while the socket drops again every 5 s", async () => {
    const backend = createFakeBackend();
    mount(backend);
    for (let i = 0; i < 4; i++) {
      act(() => backend.setConnection({ connected: false }));
      await advance(i === 0 ? 3100 : 2500);
      expect(status()).toBe("reconnecting");
      act(() => backend.setConnection({ connected: true }));
      await advance(i === 0 ? 1900 : 2500);
      expect(status()).toBe("reconnecting");
    }
  });

  it("turns reconnecting after 8 s when the socket never connected, and the loading gate gives way", async () => {
    const backend = createFakeBackend();
    backend.setConnection({ connected: false, everConnected: false });
    mount(backend, <><Status /><LoadingGate>Loading…</LoadingGate></>);
    await advance(7900);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await advance(200);
    expect(screen.getAllByRole("status")[0]!.textContent).toBe("reconnecting");
    expect(screen.getByText("You are offline")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
  });

  it("shows offline at once when the browser has no network; a slow load reads taking longer after 15 s", async () => {
    const backend = createFakeBackend();
    mount(backend, <LoadingGate>Loading…</LoadingGate>);
    await advance(14_900);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await advance(200);
    expect(screen.getByText("This is taking longer than usual")).toBeTruthy();

    const online = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    const offline = mount(createFakeBackend(), <LoadingGate>Still loading</LoadingGate>);
    act(() => void window.dispatchEvent(new Event("offline")));
    expect(offline.getAllByText("You are offline")).toHaveLength(2);
    online.mockRestore();
  });
});
