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

/**
 * The client outside the application, loaded on first use: every operation waits for `load` (once)
 * and then calls the loaded client's, so the stand-in's sample data stays out of the first script.
 */
export function createLazyCommandClient(load: () => Promise<CommandOperations>): CommandOperations {
  let loading: Promise<CommandOperations> | null = null;
  const client: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  for (const name of Object.keys(OPERATIONS) as OperationName[]) {
    client[name] = async (...args: unknown[]) => {
      loading ??= load();
      const loaded = (await loading) as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>;
      return loaded[name]!(...args);
    };
  }
  return client as unknown as CommandOperations;
}
