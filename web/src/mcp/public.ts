// What the settings use of the agent assistant: its settings panel and its store's shape.

export type { McpStore } from "./service/operations";
export { AssistantSettings } from "./settings/AssistantSettings";
