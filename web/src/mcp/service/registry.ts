import type { BackendClient } from "../../backend/client";
import { createMediaTools, type MediaDeps } from "./mediaTools";
import { createProjectTools } from "./projectTools";
import { fail, type ToolRegistry } from "./tools";
import { createVideoTools } from "./videoTools";

export interface RegistryDeps {
  backend: Pick<BackendClient, "query" | "mutation" | "action">;
  openProject(projectId: string): void;
  media: Omit<MediaDeps, "backend">;
}

/** Every tool family the executor runs besides the store tools, with their session state. */
export function createToolRegistry(deps: RegistryDeps) {
  const project = createProjectTools(deps.backend, deps.openProject);
  const video = createVideoTools(deps.backend);
  const history: ToolRegistry["undo"] = async ({ name, args, reauthorize }) => {
    const direction = name === "redo" ? "redo" : "undo";
    const projectId = String(args.projectId);
    if (args.area === "text") return project.changeTextHistory(projectId, direction, reauthorize);
    if (args.area === "video") return video.changeVideoHistory(projectId, args.videoId as string | undefined, direction, reauthorize);
    fail("UNSUPPORTED:Undo of designs is not available in this version of Talvoy");
  };
  const media = createMediaTools({ ...deps.media, backend: deps.backend });
  const tools: ToolRegistry = { ...project.tools, ...media.tools, ...video.tools, undo: history, redo: history };
  const clear = () => {
    project.clear();
    video.clear();
  };
  return { tools, changeTextHistory: project.changeTextHistory, clear };
}
