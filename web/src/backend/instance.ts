import { hasNativeBridge } from "../native/bridge";
import type { BackendClient } from "./client";
import { createDemoBackendClient } from "./demoBackend";
import { deploymentUrl } from "./deployment";
import { createLazyBackendClient } from "./lazyClient";
import { createTestBackend, readTestBackendSeed } from "./testBackend";

/** Loads the official client's code ahead of its first use; creates no client and opens no socket. */
export const preloadConvexBackend = () => import("./convexBackend");

/**
 * The one backend client of the page, created when this module loads: the product's Convex
 * deployment inside the application (loaded on first use, see ./lazyClient; or, for the
 * automation user of a WebDriver run that stored a seed, the in-memory test backend), sample data
 * in an ordinary browser.
 */
function createBackendClient(): BackendClient {
  if (!hasNativeBridge()) return createDemoBackendClient();
  const seed = readTestBackendSeed();
  if (seed) return createTestBackend(seed);
  return createLazyBackendClient(() => preloadConvexBackend().then((m) => m.createConvexBackend(deploymentUrl)));
}

export const backendClient: BackendClient = createBackendClient();
