import type { BackendClient } from "../../backend/client";
import { createProjectTools } from "./projectTools";
import { fail, type ToolRegistry } from "./tools";

export interface RegistryDeps {
  backend: Pick<BackendClient, "query" | "mutation">;
  openProject(projectId: string): void;
}

/** Every tool family the executor runs besides the store tools, with their session state. */
export function createToolRegistry(deps: RegistryDeps) {
  const project = createProjectTools(deps.backend, deps.openProject);
  const history: ToolRegistry["undo"] = async ({ name, args, reauthorize }) => {
    if (args.area !== "text") fail("UNSUPPORTED:Undo of designs and videos is not available in this version of Talvoy");
    return project.changeTextHistory(String(args.projectId), name === "redo" ? "redo" : "undo", reauthorize);
  };
  const tools: ToolRegistry = { ...project.tools, undo: history, redo: history };
  return { tools, changeTextHistory: project.changeTextHistory, clear: project.clear };
}
