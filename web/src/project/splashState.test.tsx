import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, type FakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { flushUnsavedWork, hasUnsavedWork } from "../shared/ui/unsavedWork";
import { installFakeBridge } from "../testing/fakeBridge";
import { installPlan } from "./splashInstall";
import { FLUTTER_RUN_NOTE } from "./splashPlans";
import { SPLASH_SAVE_DELAY_MS, useFolderDetection, useSplashSettings } from "./splashState";

let backend: FakeBackend;
const wrapper = ({ children }: { children: ReactNode }) => <BackendContext.Provider value={backend}>{children}</BackendContext.Provider>;
const saves = () => backend.calls.filter((c) => c.name === "splash:save").map((c) => c.args.settings as Record<string, unknown>);

const flutterScan = {
  appJson: [],
  appConfig: [],
  pubspec: [{ path: "pubspec.yaml", content: "flutter:\n" }],
  splashYaml: [{ path: "flutter_native_splash.yaml", content: 'flutter_native_splash:\n  color: "#1A2B3C"\n' }],
  storyboards: [],
  assetCatalogs: [],
};

beforeEach(() => {
  installFakeBridge({ scan_splash_setup: () => flutterScan, find_splash_logo: () => null });
  backend = createFakeBackend({ queries: { "splash:get": () => null }, mutations: { "splash:save": () => null } });
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__TALVOY_BRIDGE__;
});

function useBoth(folder: string) {
  const { detection } = useFolderDetection(folder);
  return useSplashSettings("p1", detection, undefined, async () => "#ff0000");
}

describe("splash settings", () => {
  it("starts from the app's current splash colour when nothing is saved", async () => {
    const { result } = renderHook(() => useBoth("/app"), { wrapper });
    await waitFor(() => expect(result.current.settings?.background).toBe("#1a2b3c"));
    expect(saves()).toEqual([]);
  });

  it("keeps a failed save unsaved and sends it again with the next flush", async () => {
    let fail = true;
    backend.handle({
      mutations: {
        "splash:save": () => {
          if (fail) throw new Error("Network down");
          return null;
        },
      },
    });
    const { result } = renderHook(() => useBoth("/app"), { wrapper });
    await waitFor(() => expect(result.current.settings).not.toBeNull());
    vi.useFakeTimers();
    act(() => result.current.update((s) => ({ ...s, logoSize: 96 })));
    await act(async () => vi.advanceTimersByTime(SPLASH_SAVE_DELAY_MS));
    vi.useRealTimers();
    await waitFor(() => expect(result.current.saveError).not.toBeNull());
    expect(hasUnsavedWork()).toBe(true);
    fail = false;
    await act(async () => void (await flushUnsavedWork(2000)));
    expect(saves().map((s) => s.logoSize)).toEqual([96, 96]);
    expect(hasUnsavedWork()).toBe(false);
    expect(result.current.saveError).toBeNull();
  });

  it("drops the answer of an earlier folder's scan", async () => {
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    installFakeBridge({
      scan_splash_setup: async (p) => {
        if ((p as { root: string }).root === "/old") await slow;
        return (p as { root: string }).root === "/old" ? flutterScan : { ...flutterScan, pubspec: [], splashYaml: [] };
      },
    });
    const { result, rerender } = renderHook(({ folder }) => useFolderDetection(folder), { wrapper, initialProps: { folder: "/old" } });
    rerender({ folder: "/new" });
    await waitFor(() => expect(result.current.detection?.setup).toEqual({ kind: "none" }));
    await act(async () => release());
    expect(result.current.detection?.setup).toEqual({ kind: "none" });
  });
});

describe("installation", () => {
  const plan = { files: [{ path: "flutter_native_splash.yaml", text: "x\n" }], changes: [], runFlutterIn: "" };

  it("writes the files, and a failed generator only changes the note", async () => {
    const calls: string[] = [];
    const note = await installPlan("/app", plan, "flutter", {
      writeFiles: async (a) => void calls.push(`write ${a.root} ${a.files.map((f) => f.path).join(",")}`),
      runFlutter: async (a) => {
        calls.push(`run ${a.appDir}`);
        throw new Error("dart exited with 1");
      },
      markInstalled: async () => void calls.push("mark"),
    });
    expect(note).toBe(FLUTTER_RUN_NOTE);
    expect(calls).toEqual(["write /app flutter_native_splash.yaml", "run ", "mark"]);
  });

  it("records nothing when writing fails", async () => {
    const mark = vi.fn();
    await expect(
      installPlan("/app", plan, "flutter", { writeFiles: () => Promise.reject(new Error("Could not write")), runFlutter: vi.fn(), markInstalled: mark }),
    ).rejects.toThrow("Could not write");
    expect(mark).not.toHaveBeenCalled();
  });
});
