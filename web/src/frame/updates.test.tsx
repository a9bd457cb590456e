import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { installFakeBridge } from "../testing/fakeBridge";
import { MinimumVersionDialog, UpdateNotice } from "./UpdateNotice";
import { compareVersions, isBelowMinimum, useUpdateReadyStore } from "./updates";

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe("minimum version", () => {
  it.each([
    ["0.4", false],
    ["0.4.0.9", false],
    ["0.3.9", false],
    ["0.4.1", true],
    ["1", true],
    ["0.x.1", false],
    [null, false],
    ["", false],
  ])("a minimum of %j blocks 0.4.0: %s", (minimum, blocked) => {
    expect(isBelowMinimum("0.4.0", minimum)).toBe(blocked);
  });

  it("compares parts as integers, not as text", () => {
    expect(compareVersions("0.10.0", "0.9.9")).toBeGreaterThan(0);
  });

  it("offers the download page at once in a plain browser", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const backend = createFakeBackend({ queries: { "appVersion:minimumDesktopVersion": () => "0.5.0" } });
    render(
      <BackendContext.Provider value={backend}>
        <MinimumVersionDialog />
      </BackendContext.Provider>,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Update now" }));
    fireEvent.click(await screen.findByRole("button", { name: "Download" }));
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith("https://talvoy.app/download", "_blank", "noopener,noreferrer"));
  });

  it("tells a package install how to update and offers Quit instead of an install", async () => {
    const bridge = installFakeBridge({
      "plugin:updater|check": () => ({ rid: 3, version: "0.5.0", installedBy: "package" }),
    });
    const backend = createFakeBackend({ queries: { "appVersion:minimumDesktopVersion": () => "0.5.0" } });
    try {
      render(
        <BackendContext.Provider value={backend}>
          <MinimumVersionDialog />
        </BackendContext.Provider>,
      );
      fireEvent.click(await screen.findByRole("button", { name: "Quit" }));
      expect(screen.getByText("Talvoy 0.5.0 is available.")).toBeTruthy();
      expect(screen.getByText("sudo apt install talvoy").closest("p")!.textContent).toBe(
        "Update it with your system's software updates or sudo apt install talvoy.",
      );
      expect(screen.queryByRole("button", { name: "Update now" })).toBeNull();
      await vi.waitFor(() => expect(bridge.calls("plugin:process|exit")).toEqual([{ code: 0 }]));
      expect(bridge.calls("plugin:updater|download_and_install")).toEqual([]);
    } finally {
      bridge.remove();
    }
  });
});

describe("update notice", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.__TALVOY_BRIDGE__;
    useUpdateReadyStore.getState().setVersion(null);
  });

  function bridgeWithOffer(events: unknown[], fail = false) {
    let channel = 0;
    const bridge = installFakeBridge({
      "plugin:updater|check": () => ({ rid: 7, version: "0.5.0", currentVersion: "0.4.0" }),
      "plugin:updater|download_and_install": async (payload) => {
        channel = Number(String((payload as { onEvent: string }).onEvent).split(":")[1]);
        return new Promise((resolve, reject) => {
          (window as unknown as { finish: () => void }).finish = () => (fail ? reject("bad signature") : resolve(null));
        });
      },
    });
    return { bridge, channel: () => channel, events };
  }

  it("checks 10 s after mounting, shows determinate progress and then offers the restart", async () => {
    const callbacks = new Map<number, (m: unknown) => void>();
    const { bridge, channel } = bridgeWithOffer([]);
    const original = window.__TALVOY_BRIDGE__!;
    window.__TALVOY_BRIDGE__ = {
      ...original,
      registerCallback: (h) => {
        const id = original.registerCallback(h);
        callbacks.set(id, h);
        return id;
      },
    };
    render(<UpdateNotice />);
    await advance(9_900);
    expect(bridge.calls("plugin:updater|check")).toEqual([]);
    await advance(200);
    expect(bridge.calls("plugin:updater|check")).toEqual([{ timeout: 30000 }]);
    expect(screen.getByText("Updating to 0.5.0")).toBeTruthy();
    const send = (m: unknown) => act(() => callbacks.get(channel())!(m));
    await send({ event: "Started", data: { contentLength: 200 } });
    await send({ event: "Progress", data: { chunkLength: 50 } });
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("25");
    await act(async () => (window as unknown as { finish: () => void }).finish());
    expect(screen.getByText("Talvoy 0.5.0 is ready")).toBeTruthy();
    expect(useUpdateReadyStore.getState().version).toBe("0.5.0");
    await advance(14_400_000);
    expect(bridge.calls("plugin:updater|check")).toHaveLength(1);
  });

  it("reports a failed installation with Retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    bridgeWithOffer([], true);
    render(<UpdateNotice />);
    await advance(10_000);
    await act(async () => (window as unknown as { finish: () => void }).finish());
    expect(screen.getByText("Could not update Talvoy.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
  });

  it("only tells a package install of a newer version, and a hidden one stays hidden, at the next starts too, until a later version", async () => {
    let version = "0.5.0";
    const bridge = installFakeBridge({
      "plugin:updater|check": () => ({ rid: 9, version, installedBy: "package" }),
    });
    const firstStart = render(<UpdateNotice />);
    await advance(10_000);
    expect(screen.getByText("Talvoy 0.5.0 is available")).toBeTruthy();
    expect(screen.getByText("sudo apt install talvoy").closest("p")!.textContent).toBe(
      "Update it with your system's software updates or sudo apt install talvoy.",
    );
    expect(bridge.calls("plugin:updater|download_and_install")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Hide" }));
    expect(screen.queryByText("Talvoy 0.5.0 is available")).toBeNull();
    await advance(14_400_000);
    expect(bridge.calls("plugin:updater|check")).toHaveLength(2);
    expect(screen.queryByText("Talvoy 0.5.0 is available")).toBeNull();

    // The next start, with the package manager still on 0.5.0: the notice stays hidden.
    firstStart.unmount();
    const nextStart = render(<UpdateNotice />);
    await advance(10_000);
    expect(bridge.calls("plugin:updater|check")).toHaveLength(3);
    expect(nextStart.container.textContent).toBe("");

    version = "0.6.0";
    await advance(14_400_000);
    expect(screen.getByText("Talvoy 0.6.0 is available")).toBeTruthy();
    expect(bridge.calls("plugin:updater|download_and_install")).toEqual([]);
  });

  it("goes on with a download hidden at an earlier start out of sight and still offers the restart", async () => {
    localStorage.setItem("talvoy:update-hidden", "0.5.0");
    bridgeWithOffer([]);
    const view = render(<UpdateNotice />);
    await advance(10_000);
    expect(view.container.textContent).toBe("");
    await act(async () => (window as unknown as { finish: () => void }).finish());
    expect(view.container.textContent).toBe("");
    expect(useUpdateReadyStore.getState().version).toBe("0.5.0");
  });

  it("keeps no failure hidden: Hide on an error lasts until the next one", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    bridgeWithOffer([], true);
    const firstStart = render(<UpdateNotice />);
    await advance(10_000);
    await act(async () => (window as unknown as { finish: () => void }).finish());
    fireEvent.click(screen.getByRole("button", { name: /^Dismiss / }));
    expect(screen.queryByText("Could not update Talvoy.")).toBeNull();
    firstStart.unmount();
    render(<UpdateNotice />);
    await advance(10_000);
    expect(screen.getByText("Updating to 0.5.0")).toBeTruthy();
  });

  it("says why when the updater refuses before downloading", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reason = "Could not install the update: the folder /opt/talvoy cannot be written (Permission denied).";
    installFakeBridge({
      "plugin:updater|check": () => ({ rid: 4, version: "0.5.0", installedBy: "updater" }),
      "plugin:updater|download_and_install": () => Promise.reject(reason),
    });
    render(<UpdateNotice />);
    await advance(10_000);
    expect(screen.getByRole("alert").textContent).toContain("Could not update Talvoy.");
    expect(screen.getByText(reason)).toBeTruthy();
  });

  it("keeps quiet when a check fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    installFakeBridge({ "plugin:updater|check": () => Promise.reject("offline") });
    const view = render(<UpdateNotice />);
    await advance(10_000);
    expect(warn).toHaveBeenCalledWith("Update check failed", "offline");
    expect(view.container.textContent).toBe("");
  });
});
