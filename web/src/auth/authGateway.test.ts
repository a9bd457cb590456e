import { describe, expect, it, vi } from "vitest";
import type { NativeEvent } from "../native/events";
import {
  HANDLED_CALLBACK_KEY,
  createDemoAuthGateway,
  createNativeAuthGateway,
  type NativeGatewayDeps,
  type SignedInUser,
} from "./authGateway";

const config = { deploymentUrl: "https://happy-otter-123.convex.cloud" };
const ada: SignedInUser = { id: "user_1", email: "ada@example.com", displayName: "Ada" };
const callback = (code: string) => `talvoy://auth/callback?code=${code}`;

function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem: (k, v) => void items.set(k, v),
  };
}

/** A native gateway over recording commands, a deep-link event the test fires and launch addresses. */
function setup(options: { launch?: unknown; storage?: Storage | null; callback?: (url: string) => Promise<SignedInUser> } = {}) {
  let deliver: ((message: NativeEvent<unknown>) => void) | null = null;
  const unlisten = vi.fn();
  const commands = {
    authStart: vi.fn(async () => null),
    authHandleCallback: vi.fn(async ({ url }: { url: string }) => (options.callback ? options.callback(url) : ada)),
    authGetCurrentUser: vi.fn(async () => ada),
    authGetAccessToken: vi.fn(async () => "token"),
    authSignOut: vi.fn(async () => null),
  };
  const storage = options.storage === undefined ? memoryStorage() : options.storage;
  const deps: NativeGatewayDeps = {
    commands: commands as unknown as NativeGatewayDeps["commands"],
    config,
    listenEvent: vi.fn(async (_event: string, handler: (message: NativeEvent<unknown>) => void) => {
      deliver = handler;
      return unlisten;
    }),
    launchUrls: vi.fn(async () => options.launch ?? null),
    storage: () => storage,
  };
  const gateway = createNativeAuthGateway(deps);
  const onUser = vi.fn();
  const onError = vi.fn();
  const fire = (payload: unknown) => deliver?.({ event: "deep-link://new-url", id: 1, payload });
  return { gateway, commands, deps, onUser, onError, fire, unlisten, storage };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("native sign-in gateway", () => {
  it("passes the deployment with every command", async () => {
    const { gateway, commands } = setup();
    await gateway.signIn("github");
    await gateway.handleCallback(callback("c"));
    await gateway.getCurrentUser();
    await gateway.getAccessToken(true);
    await gateway.getAccessToken();
    await gateway.signOut();
    expect(commands.authStart).toHaveBeenCalledWith({ provider: "github", config });
    expect(commands.authHandleCallback).toHaveBeenCalledWith({ url: callback("c"), config });
    expect(commands.authGetCurrentUser).toHaveBeenCalledWith(config);
    expect(commands.authGetAccessToken.mock.calls).toEqual([
      [config, true],
      [config, false],
    ]);
    expect(commands.authSignOut).toHaveBeenCalledWith(config);
  });

  it("handles the first callback address of a list once, whether it came at launch or as an event", async () => {
    const { gateway, commands, onUser, onError, fire, storage } = setup({
      launch: ["talvoy://elsewhere", callback("a"), callback("b")],
    });
    gateway.listen(onUser, onError);
    await settle();
    fire([callback("a")]);
    fire(["https://example.com", "talvoy://auth/other"]);
    await settle();
    expect(commands.authHandleCallback).toHaveBeenCalledTimes(1);
    expect(commands.authHandleCallback).toHaveBeenCalledWith({ url: callback("a"), config });
    expect(onUser).toHaveBeenCalledWith(ada);
    expect(storage?.getItem(HANDLED_CALLBACK_KEY)).toBe(callback("a"));

    fire([callback("b")]);
    await settle();
    expect(commands.authHandleCallback).toHaveBeenCalledTimes(2);
    expect(onError).not.toHaveBeenCalled();
  });

  it("remembers the handled address across listeners of the same run", async () => {
    const storage = memoryStorage();
    const first = setup({ launch: [callback("a")], storage });
    first.gateway.listen(first.onUser, first.onError)();
    await settle();
    const second = setup({ launch: [callback("a")], storage });
    second.gateway.listen(second.onUser, second.onError);
    await settle();
    expect(first.commands.authHandleCallback.mock.calls.length + second.commands.authHandleCallback.mock.calls.length).toBe(1);
  });

  it("counts every address as new when session storage fails", async () => {
    const broken = memoryStorage();
    broken.getItem = () => {
      throw new Error("denied");
    };
    const { gateway, commands, onUser, onError, fire } = setup({ storage: broken });
    gateway.listen(onUser, onError);
    await settle();
    fire([callback("a")]);
    fire([callback("a")]);
    await settle();
    expect(commands.authHandleCallback).toHaveBeenCalledTimes(2);
  });

  it("drops callbacks of no sign-in silently and reports other failures", async () => {
    const failures = ["No authentication attempt is in progress", "Sign-in was not completed. Try again."];
    const { gateway, onUser, onError, fire } = setup({ callback: async () => Promise.reject(failures.shift()) });
    gateway.listen(onUser, onError);
    await settle();
    fire([callback("a")]);
    await settle();
    fire([callback("b")]);
    await settle();
    expect(onUser).not.toHaveBeenCalled();
    expect(onError.mock.calls).toEqual([["Sign-in was not completed. Try again."]]);
  });

  it("stops listening, also when stopped before the subscription was made", async () => {
    const { gateway, onUser, onError, unlisten, fire, commands } = setup({ launch: [callback("a")] });
    const stop = gateway.listen(onUser, onError);
    stop();
    await settle();
    expect(unlisten).toHaveBeenCalledTimes(1);
    fire([callback("b")]);
    await settle();
    expect(commands.authHandleCallback).not.toHaveBeenCalled();
  });
});

describe("demonstration sign-in gateway", () => {
  it("keeps one demo user in memory", async () => {
    const gateway = createDemoAuthGateway();
    expect(await gateway.getCurrentUser()).toBeNull();
    await expect(gateway.handleCallback(callback("a"))).rejects.toThrow("No demo authentication attempt is active");
    await gateway.signIn("apple");
    const user = await gateway.getCurrentUser();
    expect(user).toMatchObject({ id: "demo-user" });
    expect(await gateway.handleCallback(callback("a"))).toEqual(user);
    expect(await gateway.getAccessToken(true)).toBeNull();
    await gateway.signOut();
    expect(await gateway.getCurrentUser()).toBeNull();
    expect(gateway.listen(vi.fn(), vi.fn())).toBeTypeOf("function");
  });

  it("keeps the demo user across a reload of the page until they sign out", async () => {
    const storage = memoryStorage();
    await createDemoAuthGateway(storage).signIn("google");
    const reloaded = createDemoAuthGateway(storage);
    expect(await reloaded.getCurrentUser()).toMatchObject({ id: "demo-user" });
    await reloaded.signOut();
    expect(await createDemoAuthGateway(storage).getCurrentUser()).toBeNull();
  });
});

