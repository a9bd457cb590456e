// The agents' tool catalogue: descriptions, argument schemas and the list the server registers.
export { CATALOGUE, TOOL_NAMES, isToolName, type CatalogueEntry } from "./catalogue";
export { TOOL_DESCRIPTIONS, type ToolName } from "./descriptions";
export { lenientParse } from "./lenientParse";
export { inputJsonSchema, reachesOutside, toolList, type RegisteredTool } from "./toolList";
