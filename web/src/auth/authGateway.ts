import { authConfig } from "../backend/deployment";
import { failureText } from "../errors/failure";
import { hasNativeBridge } from "../native/bridge";
import { client } from "../native/client";
import { listen as listenNative, type NativeEvent, type UnlistenFn } from "../native/events";
import { invokeCommand } from "../native/invoke";
import type { CommandOperations } from "../native/operations";
import type { AuthConfig, AuthUser } from "../native/types/shared";
import { sessionStore } from "../store/browserStorage";
import { AppIdentity, appKey } from "../store/identity";

export type AuthProvider = "apple" | "google" | "github";

/** The signed-in user as the native side answers it. */
export type SignedInUser = AuthUser;

/** The sign-in commands of the native side, or their stand-in outside the application. */
export interface AuthGateway {
  /** The signed-in user; null when nobody is signed in. */
  getCurrentUser(): Promise<SignedInUser | null>;
  /** Opens the provider's page in the system browser; the user arrives later through the callback. */
  signIn(provider: AuthProvider): Promise<void>;
  handleCallback(url: string): Promise<SignedInUser>;
  /** The hosted backend's access token; null when nobody is signed in. */
  getAccessToken(forceRefreshToken?: boolean): Promise<string | null>;
  signOut(): Promise<void>;
  /** Handles the sign-in callbacks that reach the application; returns the function that stops it. */
  listen(onUser: (user: SignedInUser) => void, onError: (error: unknown) => void): () => void;
}

export const DEEP_LINK_EVENT = "deep-link://new-url";
export const HANDLED_CALLBACK_KEY = appKey("auth-handled-callback");
const NO_ATTEMPT = "No authentication attempt is in progress";

type AuthCommands = Pick<
  CommandOperations,
  "authStart" | "authHandleCallback" | "authGetCurrentUser" | "authGetAccessToken" | "authSignOut"
>;

export interface NativeGatewayDeps {
  commands: AuthCommands;
  config: AuthConfig;
  listenEvent: (event: string, handler: (message: NativeEvent<unknown>) => void) => Promise<UnlistenFn>;
  /** The addresses the application was opened with (null or empty when none). */
  launchUrls: () => Promise<unknown>;
  storage: () => Storage | null;
}

/**
 * Records the callback address as handled; false when it was handled before in this run.
 * A storage that fails counts every address as new.
 */
function markHandled(storage: Storage | null, url: string): boolean {
  if (!storage) return true;
  try {
    if (storage.getItem(HANDLED_CALLBACK_KEY) === url) return false;
  } catch {
    return true;
  }
  try {
    storage.setItem(HANDLED_CALLBACK_KEY, url);
  } catch {
    // Nothing remembered: the address counts as new next time too.
  }
  return true;
}

export function createNativeAuthGateway(deps: NativeGatewayDeps): AuthGateway {
  const { commands, config } = deps;

  const handleCallback = (url: string) => commands.authHandleCallback({ url, config }) as Promise<SignedInUser>;

  return {
    getCurrentUser: () => commands.authGetCurrentUser(config) as Promise<SignedInUser | null>,
    signIn: async (provider) => {
      await commands.authStart({ provider, config });
    },
    handleCallback,
    getAccessToken: (forceRefreshToken = false) => commands.authGetAccessToken(config, forceRefreshToken),
    signOut: async () => {
      await commands.authSignOut(config);
    },
    listen(onUser, onError) {
      let stopped = false;
      let unlisten: UnlistenFn | null = null;

      const take = (urls: unknown) => {
        if (stopped || !Array.isArray(urls)) return;
        const url = urls.find((u): u is string => typeof u === "string" && u.startsWith(AppIdentity.authCallbackUrl));
        if (url === undefined || !markHandled(deps.storage(), url)) return;
        // Once taken, the answer is delivered even if listening stopped meanwhile: the address
        // is marked handled and no other listener would take it again.
        handleCallback(url).then(onUser, (error: unknown) => {
          if (failureText(error).includes(NO_ATTEMPT)) return;
          onError(error);
        });
      };

      deps
        .listenEvent(DEEP_LINK_EVENT, (message) => take(message.payload))
        .then((stop) => {
          if (stopped) stop();
          else unlisten = stop;
        })
        .catch(() => {});
      deps
        .launchUrls()
        .then(take)
        .catch(() => {});

      return () => {
        stopped = true;
        unlisten?.();
        unlisten = null;
      };
    },
  };
}

export const DEMO_USER: SignedInUser = {
  id: "demo-user",
  email: "demo@example.com",
  displayName: "Demo User",
};

/** Marks the demo user as signed in for this tab, so a reload of the page keeps them. */
export const DEMO_SIGNED_IN_KEY = appKey("demo-signed-in");

function readDemoSignedIn(storage: Storage | null): boolean {
  try {
    return storage?.getItem(DEMO_SIGNED_IN_KEY) === "true";
  } catch {
    return false;
  }
}

function writeDemoSignedIn(storage: Storage | null, signedIn: boolean): void {
  try {
    if (signedIn) storage?.setItem(DEMO_SIGNED_IN_KEY, "true");
    else storage?.removeItem(DEMO_SIGNED_IN_KEY);
  } catch {
    // Without storage the demo user lasts as long as the page.
  }
}

/** Outside the application: one demo user, remembered in the tab's session storage across reloads. */
export function createDemoAuthGateway(storage: Storage | null = null): AuthGateway {
  let user: SignedInUser | null = readDemoSignedIn(storage) ? { ...DEMO_USER } : null;
  return {
    getCurrentUser: async () => user,
    signIn: async () => {
      user = { ...DEMO_USER };
      writeDemoSignedIn(storage, true);
    },
    handleCallback: async () => {
      if (!user) throw new Error("No demo authentication attempt is active");
      return user;
    },
    getAccessToken: async () => null,
    signOut: async () => {
      user = null;
      writeDemoSignedIn(storage, false);
    },
    listen: () => () => {},
  };
}

/** The page's one gateway, chosen when this module loads. */
export const authGateway: AuthGateway = hasNativeBridge()
  ? createNativeAuthGateway({
      commands: client,
      config: authConfig,
      listenEvent: (event, handler) => listenNative(event, handler),
      launchUrls: () => invokeCommand("plugin:deep-link|get_current"),
      storage: sessionStore,
    })
  : createDemoAuthGateway(sessionStore());

/**
 * The token source of the hosted backend client: the native session's access token, nothing
 * outside the application.
 */
export function getAccessToken(forceRefreshToken = false): Promise<string | null> {
  return authGateway.getAccessToken(forceRefreshToken);
}

