import { hasNativeBridge, nativeBridge } from "./bridge";
import { createCommandClient, createLazyCommandClient } from "./commandClient";
import type { CommandOperations } from "./operations";

export { hasNativeBridge };
export type { CommandOperations };

/**
 * The one client every view imports. Chosen once, when this module loads: the native side
 * inside the application, sample data in an ordinary browser (loaded on first use).
 */
export const client: CommandOperations = hasNativeBridge()
  ? createCommandClient(nativeBridge)
  : createLazyCommandClient(() => import("./demoBackend").then((m) => m.createDemoBackend()));
