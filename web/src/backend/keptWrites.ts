import { functionName, type FunctionRef } from "./api";
import type { Args } from "./client";
import type { FakeBackend } from "./fakeBackend";

/** One write the page made, as it called it. */
export interface KeptWrite {
  kind: "mutation" | "action";
  name: string;
  args: Args;
}

/** What is kept: the writes made since the backend started from `seed` (its JSON text). */
interface Kept {
  seed: string;
  writes: KeptWrite[];
}

function readKept(storage: Storage, key: string, seed: string): KeptWrite[] {
  try {
    const kept = JSON.parse(storage.getItem(key) ?? "null") as Kept | null;
    if (kept && kept.seed === seed && Array.isArray(kept.writes)) return kept.writes;
  } catch {
    // A broken record keeps nothing: the seed is the starting point.
  }
  return [];
}

/**
 * Keeps an in-memory backend's state in `storage` under `key`: every write (mutation or action)
 * is recorded, in call order, after the writes of earlier runs; a backend made again from the
 * same seed replays them first, so it holds what the earlier run left. The handlers number their
 * records in order, so the replayed records get the same ids. A new seed starts afresh.
 */
export function keepWrites(backend: FakeBackend, seed: string, storage: Storage, key: string): FakeBackend {
  const writes = readKept(storage, key, seed);
  for (const write of writes) backend.replay(write.kind, write.name, write.args);
  let full = false;
  const record = (kind: KeptWrite["kind"], ref: FunctionRef | string, args: Args | undefined) => {
    writes.push({ kind, name: functionName(ref), args: args ?? {} });
    try {
      storage.setItem(key, JSON.stringify({ seed, writes } satisfies Kept));
    } catch (error) {
      if (!full) console.error("The test backend's state cannot be kept", error);
      full = true;
    }
  };
  return {
    ...backend,
    mutation: <T>(ref: FunctionRef | string, args?: Args) => {
      const answer = backend.mutation<T>(ref, args);
      record("mutation", ref, args);
      return answer;
    },
    action: <T>(ref: FunctionRef | string, args?: Args) => {
      const answer = backend.action<T>(ref, args);
      record("action", ref, args);
      return answer;
    },
  };
}
