// What every domain of the demonstration back end shares: its clock, its ids and two helpers.
import type { CommandOperations } from "./operations";

export interface DemoContext {
  /** Milliseconds since the Unix epoch; the demo never reads the clock otherwise. */
  now: () => number;
  uuid: () => string;
}

/** The operations one domain answers; the back end joins them into the whole client. */
export type DemoCommands = Partial<CommandOperations>;

export const copy = <V>(value: V): V => structuredClone(value);

export function fail(message: string): never {
  throw new Error(message);
}
