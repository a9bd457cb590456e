import { hasNativeBridge } from "../native/bridge";
import type { BackendClient } from "./client";
import { createConvexBackend } from "./convexBackend";
import { createDemoBackendClient } from "./demoBackend";
import { deploymentUrl } from "./deployment";
import { createTestBackend, readTestBackendSeed } from "./testBackend";

/**
 * The one backend client of the page, created when this module loads: the product's Convex
 * deployment inside the application (or, for the automation user of a WebDriver run that stored
 * a seed, the in-memory test backend, its state kept in the test profile), sample data in an
 * ordinary browser.
 */
function createBackendClient(): BackendClient {
  if (!hasNativeBridge()) return createDemoBackendClient();
  const seed = readTestBackendSeed();
  return seed ? createTestBackend(seed, localStorage) : createConvexBackend(deploymentUrl);
}

export const backendClient: BackendClient = createBackendClient();
