import { hasNativeBridge } from "../native/bridge";
import { client as nativeClient } from "../native/client";
import type { BackendClient } from "./client";
import { createConvexBackend } from "./convexBackend";
import { createDemoBackendClient } from "./demoBackend";
import { authConfig, deploymentUrl } from "./deployment";

/**
 * The one backend client of the page, created when this module loads: the product's Convex
 * deployment inside the application, sample data in an ordinary browser.
 */
export const backendClient: BackendClient = hasNativeBridge()
  ? createConvexBackend(deploymentUrl)
  : createDemoBackendClient();

/** The sign-in gateway's access token; nothing outside the application. */
export function getAccessToken(forceRefreshToken: boolean): Promise<string | null> {
  if (!hasNativeBridge()) return Promise.resolve(null);
  return nativeClient.authGetAccessToken(authConfig, forceRefreshToken);
}
