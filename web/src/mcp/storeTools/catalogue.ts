/** The store tools among the agents' tools; their entries live in the one catalogue (../catalogue). */
export const STORE_TOOL_NAMES = ["get_store_status", "list_builds", "prepare_upload", "prepare_release", "execute_operation", "operation_status"] as const;

export type StoreToolName = (typeof STORE_TOOL_NAMES)[number];
