import { hasNativeBridge, nativeBridge } from "./bridge";
import { createCommandClient } from "./commandClient";
import { createDemoBackend } from "./demoBackend";
import type { CommandOperations } from "./operations";

export { hasNativeBridge };
export type { CommandOperations };

/**
 * The one client every view imports. Chosen once, when this module loads: the native side
 * inside the application, sample data in an ordinary browser.
 */
export const client: CommandOperations = hasNativeBridge()
  ? createCommandClient(nativeBridge)
  : createDemoBackend();
