import { z } from "zod";
import { CATALOGUE, TOOL_NAMES } from "./catalogue";

/** A tool as the native server lists it to agents. */
export interface RegisteredTool {
  name: string;
  description: string;
  inputSchema: Record<string, unknown>;
  annotations: { readOnlyHint: boolean; destructiveHint: boolean; idempotentHint: boolean; openWorldHint: boolean };
}

/** Tools that reach a store beyond this computer. */
export function reachesOutside(name: string): boolean {
  return name.includes("store") || name.startsWith("prepare_") || name === "execute_operation";
}

/** The JSON Schema of a tool's arguments as agents send them; what it cannot express accepts anything. */
export function inputJsonSchema(schema: z.ZodType): Record<string, unknown> {
  return z.toJSONSchema(schema, { io: "input", unrepresentable: "any" }) as Record<string, unknown>;
}

/** The catalogue in registration order, as `mcp_register` takes it. */
export function toolList(): RegisteredTool[] {
  return TOOL_NAMES.map((name) => {
    const entry = CATALOGUE[name];
    return {
      name,
      description: entry.description,
      inputSchema: inputJsonSchema(entry.schema),
      annotations: {
        readOnlyHint: entry.readOnly,
        destructiveHint: !entry.readOnly,
        idempotentHint: entry.readOnly,
        openWorldHint: reachesOutside(name),
      },
    };
  });
}
