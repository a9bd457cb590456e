import { act, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ProjectIcon, clearFolderIcons } from "../shared/ui/ProjectIcon";
import { hasUnsavedWork } from "../shared/ui/unsavedWork";
import { installFakeBridge } from "../testing/fakeBridge";
import type { UiProject } from "../store/uiStore";
import { loadDrawableImage } from "./imageLoading";
import { REVOKE_DELAY_MS, createObjectUrls } from "./objectUrls";
import { SaveStatusProvider, useSaveStatus } from "./saveStatus";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("save tracker", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <SaveStatusProvider>{children}</SaveStatusProvider>;

  it("stays saving until the last of two saves ends and reports unsaved work meanwhile", async () => {
    const { result } = renderHook(() => useSaveStatus(), { wrapper });
    const a = deferred<number>();
    const b = deferred<number>();
    let pa!: Promise<number>;
    let pb!: Promise<number>;
    act(() => {
      pa = result.current.track(() => a.promise);
      pb = result.current.track(() => b.promise);
    });
    expect(result.current.state).toBe("saving");
    expect(hasUnsavedWork()).toBe(true);
    await act(async () => {
      a.resolve(1);
      await pa;
    });
    expect(result.current.state).toBe("saving");
    await act(async () => {
      b.resolve(2);
      await pb;
    });
    expect(result.current.state).toBe("saved");
    expect(hasUnsavedWork()).toBe(false);
  });

  it("turns to error with the message and passes the failure on", async () => {
    const { result } = renderHook(() => useSaveStatus(), { wrapper });
    let outcome: unknown;
    await act(async () => {
      outcome = await result.current.track(() => Promise.reject(new Error("Project not found"))).catch((e: unknown) => e);
    });
    expect((outcome as Error).message).toBe("Project not found");
    expect(result.current.state).toBe("error");
    expect(result.current.message).toBe("Project not found");
    expect(hasUnsavedWork()).toBe(false);
  });

  it("refuses to work outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useSaveStatus())).toThrow("useSaveStatus needs a SaveStatusProvider");
  });
});

describe("object addresses", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("revokes owned addresses that leave the screen after the delay, never released or foreign ones", () => {
    let n = 0;
    const revoked: string[] = [];
    const urls = createObjectUrls({ createObjectURL: () => `blob:${++n}`, revokeObjectURL: (u) => void revoked.push(u) });
    const [a, b, c] = [urls.create(new Blob()), urls.create(new Blob()), urls.create(new Blob())];
    urls.show([a, b, "https://x/y.png", "", null]);
    urls.release(b);
    urls.show([c]);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(REVOKE_DELAY_MS - 1);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual([a]);
    urls.revokeAll();
    vi.advanceTimersByTime(REVOKE_DELAY_MS);
    expect(revoked).toEqual([a, c]);
    urls.show([]);
    vi.advanceTimersByTime(REVOKE_DELAY_MS);
    expect(revoked).toEqual([a, c]);
  });
});

describe("image loading", () => {
  it.each([
    ["https://cdn.example/a.png", ["https://cdn.example/a.png|cors", "https://cdn.example/a.png?cors=1|cors"]],
    ["http://cdn.example/a.png?v=2", ["http://cdn.example/a.png?v=2|cors", "http://cdn.example/a.png?v=2&cors=1|cors"]],
    ["data:image/png;base64,AA", ["data:image/png;base64,AA|plain"]],
  ])("%s is tried as %j", async (src, attempts) => {
    const seen: string[] = [];
    const load = async (url: string, cors: boolean) => {
      seen.push(`${url}|${cors ? "cors" : "plain"}`);
      throw new Error("fail");
    };
    await expect(loadDrawableImage(src, load)).rejects.toThrow();
    expect(seen).toEqual(attempts);
  });
});

describe("project icon", () => {
  beforeEach(() => clearFolderIcons());
  afterEach(() => delete window.__TALVOY_BRIDGE__);

  it("shows the folder's icon only while it belongs to the current folder, asking once per folder", async () => {
    const second = deferred<string>();
    const bridge = installFakeBridge({
      find_project_icon: (p) => ((p as { root: string }).root === "/a" ? "data:image/png;base64,QQ" : second.promise),
    });
    const project = (folderPath: string): UiProject => ({ id: "p", name: "garden", updatedAt: 0, document: null, documentHydrated: false, folderPath });
    const { rerender } = render(<ProjectIcon project={project("/a")} size={20} />);
    expect(await screen.findByAltText("garden logo")).toHaveProperty("src", "data:image/png;base64,QQ");
    rerender(<ProjectIcon project={project("/b")} size={20} />);
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByText("G")).toBeTruthy();
    await act(async () => second.resolve("data:image/png;base64,Qg=="));
    expect(screen.getByAltText("garden logo")).toHaveProperty("src", "data:image/png;base64,Qg==");
    rerender(<ProjectIcon project={project("/a")} size={20} />);
    await screen.findByAltText("garden logo");
    expect(bridge.calls("find_project_icon")).toEqual([{ root: "/a" }, { root: "/b" }]);
  });

  it("prefers the logo, then the icon, and shows the first letter or ? without any", () => {
    const base = { id: "q", updatedAt: 0, document: null, documentHydrated: false };
    const { rerender } = render(<ProjectIcon project={{ ...base, name: "x", logoUrl: "https://l", iconUrl: "https://i" }} size={20} />);
    expect(screen.getByAltText("x logo")).toHaveProperty("src", "https://l/");
    rerender(<ProjectIcon project={{ ...base, name: "x", iconUrl: "https://i" }} size={20} />);
    expect(screen.getByAltText("x logo")).toHaveProperty("src", "https://i/");
    rerender(<ProjectIcon project={{ ...base, name: "  " }} size={20} />);
    expect(screen.getByText("?")).toBeTruthy();
  });
});
