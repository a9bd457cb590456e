import type { TalvoyBridge } from "./bridge";
import { withoutUndefined } from "./invoke";
import { OPERATIONS, commandArguments, type CommandOperations, type OperationName } from "./operations";

/**
 * The client inside the application: every operation is one bridge call, with no state,
 * cache, queue, time-out or retry. Failures reach the caller exactly as the native side sent them.
 */
export function createCommandClient(bridge: () => TalvoyBridge): CommandOperations {
  const client: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  for (const name of Object.keys(OPERATIONS) as OperationName[]) {
    const [command, shape] = OPERATIONS[name];
    client[name] = (...args: unknown[]) => {
      try {
        return bridge().invoke(command, withoutUndefined(commandArguments(shape, args)));
      } catch (error) {
        return Promise.reject(error);
      }
    };
  }
  return client as unknown as CommandOperations;
}
