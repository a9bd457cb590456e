import { hasNativeBridge } from "../native/bridge";
import type { BackendClient } from "./client";
import { createConvexBackend } from "./convexBackend";
import { createDemoBackendClient } from "./demoBackend";
import { deploymentUrl } from "./deployment";

/**
 * The one backend client of the page, created when this module loads: the product's Convex
 * deployment inside the application, sample data in an ordinary browser.
 */
export const backendClient: BackendClient = hasNativeBridge()
  ? createConvexBackend(deploymentUrl)
  : createDemoBackendClient();

