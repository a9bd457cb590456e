import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { uiStore } from "../store/uiStore";
import { api, functionName, functionRef } from "./api";
import { createFakeBackend } from "./fakeBackend";
import { TalvoyConvexProvider } from "./TalvoyConvexProvider";
import { createTokenReader } from "./tokenReader";

describe("function names", () => {
  it.each([
    [api.ai.translate.translateListing, "ai/translate:translateListing"],
    [api.projects.list, "projects:list"],
    [functionRef("reports", "default"), "reports"],
    [functionRef("a", "b", "c", "default"), "a/b/c"],
  ])("%o is called %s on the wire", (ref, name) => expect(functionName(ref)).toBe(name));

  it("refuses a single segment with an error that names the expected form", () => {
    expect(() => functionName(functionRef("projects"))).toThrow('A backend function is named module.function (got "projects")');
  });
});

describe("token reader", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("fails a read after 20 s, holds for 5 s, and reads again afterwards", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const holds: boolean[] = [];
    const read = createTokenReader({
      getAccessToken: () => new Promise((r) => setTimeout(() => r("late"), 25_000)),
      onSessionGone: () => holds.push(false),
      onFailureHold: (h) => holds.push(h),
    });
    const first = read({ forceRefreshToken: false });
    await vi.advanceTimersByTimeAsync(20_000);
    await expect(first).resolves.toBeNull();
    expect(console.error).toHaveBeenCalledWith("Could not read the access token", new Error("Access token timed out"));
    expect(holds).toEqual([true]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(holds).toEqual([true, false]);
  });

  it("signs out when the native side keeps no session", async () => {
    const gone = vi.fn();
    const read = createTokenReader({ getAccessToken: async () => "", onSessionGone: gone, onFailureHold: () => {} });
    await expect(read({ forceRefreshToken: true })).resolves.toBeNull();
    expect(gone).toHaveBeenCalledOnce();
  });
});

describe("TalvoyConvexProvider", () => {
  afterEach(() => act(() => uiStore.getState().setUser(null)));

  it("holds the views back inside the application until the backend accepts the token", async () => {
    const backend = createFakeBackend();
    let give!: (t: string) => void;
    const getAccessToken = vi.fn(() => new Promise<string>((r) => (give = r)));
    act(() => uiStore.getState().setUser({ id: "u" }));
    render(
      <TalvoyConvexProvider client={backend} getAccessToken={getAccessToken} native fallback={<p>Loading workspace…</p>}>
        <p>views</p>
      </TalvoyConvexProvider>,
    );
    expect(screen.getByText("Loading workspace…")).toBeTruthy();
    await act(async () => give("token-1"));
    expect(await screen.findByText("views")).toBeTruthy();
    expect(backend.tokens).toEqual(["token-1"]);
  });

  it("returns to sign-in when no token comes back, and reads no further", async () => {
    const backend = createFakeBackend();
    const getAccessToken = vi.fn(async () => null);
    act(() => uiStore.getState().setUser({ id: "u" }));
    render(
      <TalvoyConvexProvider client={backend} getAccessToken={getAccessToken} native fallback={<p>hold</p>}>
        <p>views</p>
      </TalvoyConvexProvider>,
    );
    await vi.waitFor(() => expect(uiStore.getState().user).toBeNull());
    expect(uiStore.getState().view).toBe("auth");
    expect(getAccessToken).toHaveBeenCalledTimes(1);
  });

  it("shows the views at once outside the application without asking for a token", () => {
    const getAccessToken = vi.fn(async () => "t");
    act(() => uiStore.getState().setUser({ id: "u" }));
    render(
      <TalvoyConvexProvider client={createFakeBackend()} getAccessToken={getAccessToken} native={false} fallback={<p>hold</p>}>
        <p>views</p>
      </TalvoyConvexProvider>,
    );
    expect(screen.getByText("views")).toBeTruthy();
    expect(getAccessToken).not.toHaveBeenCalled();
  });
});
