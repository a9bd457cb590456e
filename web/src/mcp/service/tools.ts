import type { ToolName } from "../catalogue";
import type { OperationRecord } from "../storeTools";

export type Args = Record<string, unknown>;

/** A tool call as the native server forwards it. */
export interface ForwardedCall {
  id: string;
  connectionId: string;
  userId: string;
  name: string;
  arguments: Args;
}

/** What a tool receives for one call. */
export interface ToolCall {
  name: ToolName;
  /** The parsed arguments. */
  args: Args;
  connectionId: string;
  userId: string;
  /** The call's operation record, when it carries a requestId. */
  record: OperationRecord | null;
  /** Checks the request and the connection's rights again; every tool calls it before it writes. */
  reauthorize(): Promise<void>;
}

/** A tool's work; nothing returned answers {"ok": true}. */
export type ToolHandler = (call: ToolCall) => Promise<unknown>;

export type ToolRegistry = Partial<Record<ToolName, ToolHandler>>;

/** A failure whose text starts with the code agents test. */
export class ToolError extends Error {}

export function fail(text: string): never {
  throw new ToolError(text);
}
