import type { TokenFetcher } from "./client";

export const TOKEN_TIMEOUT_MS = 20_000;
export const TOKEN_FAILURE_HOLD_MS = 5_000;

export interface TokenReaderDeps {
  /** Asks the sign-in service for the backend's access token (null: no session is kept). */
  getAccessToken(forceRefreshToken: boolean): Promise<string | null | undefined>;
  /** The native side holds no session any more: return to sign-in. */
  onSessionGone(): void;
  /** A read failed: hold authentication back; called again with false when the hold ends. */
  onFailureHold(held: boolean): void;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

/**
 * The token fetcher handed to the backend client. A read that fails or takes longer than 20 s
 * answers no token and holds authentication back for 5 s, after which the client asks again.
 */
export function createTokenReader(deps: TokenReaderDeps): TokenFetcher {
  const set = deps.setTimeout ?? ((fn, ms) => globalThis.setTimeout(fn, ms));
  const clear = deps.clearTimeout ?? ((h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>));
  let holdTimer: unknown = null;

  return async ({ forceRefreshToken }) => {
    let timer: unknown = null;
    const timeout = new Promise<never>((_, reject) => {
      timer = set(() => reject(new Error("Access token timed out")), TOKEN_TIMEOUT_MS);
    });
    try {
      const token = await Promise.race([deps.getAccessToken(forceRefreshToken), timeout]);
      if (!token) {
        deps.onSessionGone();
        return null;
      }
      if (holdTimer !== null) {
        clear(holdTimer);
        holdTimer = null;
        deps.onFailureHold(false);
      }
      return token;
    } catch (error) {
      console.error("Could not read the access token", error);
      deps.onFailureHold(true);
      if (holdTimer !== null) clear(holdTimer);
      holdTimer = set(() => {
        holdTimer = null;
        deps.onFailureHold(false);
      }, TOKEN_FAILURE_HOLD_MS);
      return null;
    } finally {
      clear(timer);
    }
  };
}
