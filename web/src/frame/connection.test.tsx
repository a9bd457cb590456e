import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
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
  it("stays online through a 2 s drop", async () => {
    const backend = createFakeBackend();
    mount(backend);
    act(() => backend.setConnection({ connected: false }));
    await advance(2000);
    act(() => backend.setConnection({ connected: true }));
    await advance(20_000);
    expect(status()).toBe("online");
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
