import type { BackendClient } from "../../backend/client";
import { createMediaTools, type MediaDeps } from "./mediaTools";
import { createProjectTools } from "./projectTools";
import { fail, type ToolRegistry } from "./tools";

export interface RegistryDeps {
  backend: Pick<BackendClient, "query" | "mutation" | "action">;
  openProject(projectId: string): void;
  media: Omit<MediaDeps, "backend">;
}

/** Every tool family the executor runs besides the store tools, with their session state. */
export function createToolRegistry(deps: RegistryDeps) {
  const project = createProjectTools(deps.backend, deps.openProject);
  const history: ToolRegistry["undo"] = async ({ name, args, reauthorize }) => {
    if (args.area !== "text") fail("UNSUPPORTED:Undo of designs and videos is not available in this version of Talvoy");
    return project.changeTextHistory(String(args.projectId), name === "redo" ? "redo" : "undo", reauthorize);
  };
  const media = createMediaTools({ ...deps.media, backend: deps.backend });
  const tools: ToolRegistry = { ...project.tools, ...media.tools, undo: history, redo: history };
  return { tools, changeTextHistory: project.changeTextHistory, clear: project.clear };
}
