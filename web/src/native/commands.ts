import { client } from "./client";
import { hasNativeBridge, nativeBridge } from "./bridge";
import { createCommandClient } from "./commandClient";
import type { CommandOperations } from "./operations";

const bridged = createCommandClient(nativeBridge);

/**
 * The command client as things stand at the call: the bridge when one is installed now, else the
 * client chosen at start-up. Views that tests drive with a bridge installed after loading use this.
 */
export function commands(): CommandOperations {
  return hasNativeBridge() ? bridged : client;
}
