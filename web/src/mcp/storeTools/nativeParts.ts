import { client } from "../../native/client";
import { invokeCommand } from "../../native/invoke";
import type { HandledBuild, StoreToolHost } from "./host";
import { askAssistantPermission } from "./permission";

/** The SHA-256 of an approved build file, from the native side. */
export function nativeBuildDigest(path: string): Promise<string> {
  return invokeCommand<string>("mcp_build_digest", { path });
}

/**
 * The parts of a store-tool host that do not belong to the executor: the command client, the
 * build digest, the user's question and the build handles (kept until `handles.clear()`).
 */
export function nativeStoreToolParts(): Pick<StoreToolHost, "commands" | "buildDigest" | "askUser" | "handles" | "newHandle"> {
  return {
    commands: client,
    buildDigest: nativeBuildDigest,
    askUser: askAssistantPermission,
    handles: new Map<string, HandledBuild>(),
    newHandle: () => crypto.randomUUID(),
  };
}
