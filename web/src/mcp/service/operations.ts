import { createStore } from "zustand/vanilla";
import type { OperationRecord } from "../storeTools";

export interface McpState {
  /** Operation records, newest first. */
  operations: OperationRecord[];
  /** The host's own last failure. */
  error: string | null;
}

const KEPT = 200;
const OPEN: ReadonlySet<OperationRecord["status"]> = new Set(["ready", "running", "unknown"]);

/** The 200 newest records plus every record that is still open. */
export function trimOperations(records: OperationRecord[]): OperationRecord[] {
  return records.filter((record, index) => index < KEPT || OPEN.has(record.status));
}

/** Puts a record first, replacing the one with the same id. */
export function withRecord(records: OperationRecord[], record: OperationRecord): OperationRecord[] {
  return trimOperations([record, ...records.filter((r) => r.id !== record.id)]);
}

export function createMcpStore() {
  return createStore<McpState>(() => ({ operations: [], error: null }));
}
export type McpStore = ReturnType<typeof createMcpStore>;
