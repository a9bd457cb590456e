import { hasNativeBridge } from "../native/bridge";
import type { BackendClient } from "./client";
import { automationSetting, automationUserOn, TEST_BACKEND_KEY } from "./automation";
import { deploymentUrl } from "./deployment";
import { createLazyBackendClient } from "./lazyClient";

/** Loads the official client's code ahead of its first use; creates no client and opens no socket. */
export const preloadConvexBackend = () => import("./convexBackend");

/**
 * The one backend client of the page, created when this module loads: the product's Convex
 * deployment inside the application (or, for the automation user of a WebDriver run that stored
 * a seed, the in-memory test backend, its state kept in the test profile), sample data in an
 * ordinary browser. Each is loaded on first use (./lazyClient), so none of them weighs on the
 * page's first script.
 */
function createBackendClient(): BackendClient {
  if (!hasNativeBridge()) return createLazyBackendClient(() => import("./demoBackend").then((m) => m.createDemoBackendClient()));
  if (automationUserOn() && automationSetting(TEST_BACKEND_KEY) !== null) {
    return createLazyBackendClient(() => import("./testBackend").then((m) => m.createTestBackend(m.readTestBackendSeed() ?? {}, localStorage)));
  }
  return createLazyBackendClient(() => preloadConvexBackend().then((m) => m.createConvexBackend(deploymentUrl)));
}

export const backendClient: BackendClient = createBackendClient();
