// The agents' store tools: catalogue entries and handlers, registered by the tool executor.
export { STORE_TOOL_NAMES, type StoreToolName } from "./catalogue";
export { MAX_WAITING_OPERATIONS, STORE_TOOL_HANDLERS, StoreToolError, storeContext, waitingOperations, type StoreToolHandler } from "./handlers";
export { operationAnswer, type HandledBuild, type OperationAnswer, type OperationRecord, type StoreContext, type StoreToolHost } from "./host";
export { canonicalJson, contentDigest, sha256Hex } from "./canonicalJson";
export { askAssistantPermission } from "./permission";
export { nativeBuildDigest, nativeStoreToolParts } from "./nativeParts";
