import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialUiState, uiStore } from "../store/uiStore";
import { installFakeBridge } from "../testing/fakeBridge";
import type { SignedInUser } from "./authGateway";

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const gateway = vi.hoisted(() => ({
  getCurrentUser: vi.fn(),
  signIn: vi.fn(),
  handleCallback: vi.fn(),
  getAccessToken: vi.fn(),
  signOut: vi.fn(),
  listen: vi.fn(),
}));
vi.mock("./authGateway", () => ({ authGateway: gateway }));
const opened = vi.hoisted(() => vi.fn(async (_url: string) => {}));
vi.mock("../errors/openExternal", () => ({ openExternal: opened }));

import { FEATURES, KEYCHAIN_NOTE, SignInView } from "./SignInView";

const ada: SignedInUser = { id: "user_1", email: "ada@example.com", displayName: "Ada" };
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const flush = () => act(async () => void (await Promise.resolve()));
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const providerButtons = () => screen.getAllByRole("button") as HTMLButtonElement[];

let callbacks: { onUser: (user: SignedInUser) => void; onError: (error: unknown) => void };
let stopListening: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  uiStore.setState(initialUiState());
  for (const fn of Object.values(gateway)) fn.mockReset();
  stopListening = vi.fn();
  gateway.listen.mockImplementation((onUser, onError) => {
    callbacks = { onUser, onError };
    return stopListening;
  });
  gateway.getCurrentUser.mockResolvedValue(null);
});
afterEach(() => vi.useRealTimers());

describe("sign-in view", () => {
  it("moves the window from the strip along its top and maximises it on a double click", async () => {
    const bridge = installFakeBridge();
    try {
      const { container } = render(<SignInView />);
      await flush();
      const strip = container.querySelector(".tv-signin-drag")!;
      fireEvent.mouseDown(strip, { button: 0, detail: 1 });
      fireEvent.mouseDown(strip, { button: 0, detail: 2 });
      fireEvent.mouseDown(strip, { button: 2, detail: 1 });
      const windowCalls = bridge.invoke.mock.calls.map((c) => c[0]).filter((c) => c.startsWith("plugin:window|"));
      expect(windowCalls).toEqual(["plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"]);
    } finally {
      bridge.remove();
    }
  });

  it("shows the card, the three providers in order, the terms and the product", async () => {
    render(<SignInView />);
    await flush();
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeTruthy();
    expect(providerButtons().map((b) => b.textContent)).toEqual([
      "Continue with Apple",
      "Continue with Google",
      "Continue with GitHub",
    ]);
    expect(screen.getByText(/By continuing you agree to the/).textContent).toBe(
      "By continuing you agree to the Terms and Privacy Policy.",
    );
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([...FEATURES]);
    expect(screen.getByRole("heading", { name: "Talvoy" })).toBeTruthy();

    fireEvent.click(screen.getByRole("link", { name: "Terms" }));
    fireEvent.click(screen.getByRole("link", { name: "Privacy Policy" }));
    expect(opened.mock.calls.map(([url]) => url)).toEqual(["https://talvoy.app/terms", "https://talvoy.app/privacy"]);
  });

  it("keeps the buttons disabled during the first check for at most 4 s, then shows the keyring note", async () => {
    const check = deferred<SignedInUser | null>();
    gateway.getCurrentUser.mockReturnValueOnce(check.promise);
    render(<SignInView />);
    await advance(3999);
    expect(providerButtons().every((b) => b.disabled)).toBe(true);
    expect(screen.queryByText(KEYCHAIN_NOTE)).toBeNull();
    await advance(1);
    expect(providerButtons().some((b) => b.disabled)).toBe(false);
    expect(screen.getByText(KEYCHAIN_NOTE)).toBeTruthy();

    // The check still pending, a click goes ahead.
    gateway.signIn.mockResolvedValue(undefined);
    fireEvent.click(button("Continue with GitHub"));
    await flush();
    expect(gateway.signIn).toHaveBeenCalledWith("github");

    await act(async () => check.resolve(ada));
    expect(uiStore.getState().user).toEqual(ada);
    expect(uiStore.getState().view).toBe("projects");
  });

  it("shows no note when the first check answers in time, and its failure as the error", async () => {
    gateway.getCurrentUser.mockRejectedValueOnce("Stored authentication session is invalid");
    render(<SignInView />);
    await flush();
    await advance(5000);
    expect(screen.queryByText(KEYCHAIN_NOTE)).toBeNull();
    expect(screen.getByRole("alert").textContent).toBe("Stored authentication session is invalid");
    expect(providerButtons().some((b) => b.disabled)).toBe(false);
  });

  it("marks the clicked button busy until the start answers, and shows a failure's mapped text", async () => {
    render(<SignInView />);
    await flush();
    const start = deferred<void>();
    gateway.signIn.mockReturnValueOnce(start.promise);
    fireEvent.click(button("Continue with Apple"));
    expect(button("Continue with Apple").getAttribute("aria-busy")).toBe("true");
    await act(async () => start.reject("RATE_LIMITED:120000"));
    expect(button("Continue with Apple").getAttribute("aria-busy")).toBeNull();
    expect(screen.getByRole("alert").textContent).toBe("Too many requests. Try again in 2 min.");

    // A new click clears the error; the user normally arrives later through the callback.
    gateway.signIn.mockResolvedValueOnce(undefined);
    fireEvent.click(button("Continue with Google"));
    expect(screen.queryByRole("alert")).toBeNull();
    await flush();
    await flush();
    expect(gateway.signIn).toHaveBeenLastCalledWith("google");
    expect(gateway.getCurrentUser).toHaveBeenCalledTimes(2);
    expect(uiStore.getState().user).toBeNull();
    expect(providerButtons().some((b) => b.disabled)).toBe(false);
  });

  it("takes the user or the failure of a callback, clearing the busy button", async () => {
    render(<SignInView />);
    await flush();
    gateway.signIn.mockReturnValueOnce(new Promise(() => {}));
    fireEvent.click(button("Continue with GitHub"));
    act(() => callbacks.onError("Sign-in was not completed. Try again."));
    expect(screen.getByRole("alert").textContent).toBe("Sign-in was not completed. Try again.");
    expect(button("Continue with GitHub").getAttribute("aria-busy")).toBeNull();

    act(() => callbacks.onUser(ada));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(uiStore.getState().user).toEqual(ada);
  });

  it("stops listening when it goes away", async () => {
    const { unmount } = render(<SignInView />);
    await flush();
    unmount();
    expect(stopListening).toHaveBeenCalledTimes(1);
  });
});

describe("signing in on a reload", () => {
  it("resumes the project the window was on when the user is reported twice", async () => {
    uiStore.setState({ ...initialUiState(), activeProjectId: "p1", resumeProject: true });
    const current = deferred<SignedInUser | null>();
    gateway.getCurrentUser.mockReturnValue(current.promise);
    render(<SignInView />);
    // The sign-in event reports the user first; the current-user check answers after it.
    act(() => callbacks.onUser(ada));
    expect(uiStore.getState().view).toBe("project");
    await act(async () => current.resolve(ada));
    await flush();
    expect(uiStore.getState()).toMatchObject({ view: "project", activeProjectId: "p1", user: ada });
  });
});
