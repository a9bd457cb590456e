import type { BackendClient } from "../../backend/client";
import { createDesignTools } from "./designTools";
import { createMediaTools, type MediaDeps } from "./mediaTools";
import { createPreviewTools } from "./previewTools";
import { createProjectTools } from "./projectTools";
import type { DesignRenders } from "./designRenders";
import type { ToolRegistry } from "./tools";
import { createVideoExportTools, type VideoExportDeps } from "./videoExportTools";
import { videoRenders } from "./videoRenders";
import { createVideoTools } from "./videoTools";

export interface RegistryDeps {
  backend: Pick<BackendClient, "query" | "mutation" | "action">;
  openProject(projectId: string): void;
  media: Omit<MediaDeps, "backend">;
  /** An error text, or nothing when a shader layer's code compiles. */
  compileShader?(code: string, uniforms: Record<string, unknown>): string | undefined;
  /** The drawing of previews and export files; the designer's renderers unless given. */
  renders?: DesignRenders;
  /** The native side of video previews and exports; without it those tools are not offered. */
  videos?: Omit<VideoExportDeps, "backend" | "renders"> & Partial<Pick<VideoExportDeps, "renders">>;
}

/** Every tool family the executor runs besides the store tools, with their session state. */
export function createToolRegistry(deps: RegistryDeps) {
  const project = createProjectTools(deps.backend, deps.openProject);
  const video = createVideoTools(deps.backend);
  const compileShader = deps.compileShader ?? (() => undefined);
  const design = createDesignTools({ backend: deps.backend, compileShader });
  const preview = createPreviewTools({ backend: deps.backend, compileShader, saveToDownloads: deps.media.saveToDownloads, ...(deps.renders ? { renders: deps.renders } : {}) });
  const history: ToolRegistry["undo"] = async ({ name, args, reauthorize }) => {
    const direction = name === "redo" ? "redo" : "undo";
    const projectId = String(args.projectId);
    if (args.area === "text") return project.changeTextHistory(projectId, direction, reauthorize);
    if (args.area === "video") return video.changeVideoHistory(projectId, args.videoId as string | undefined, direction, reauthorize);
    return design.changeDesignHistory(projectId, args.target as string | undefined, direction, reauthorize);
  };
  const media = createMediaTools({ ...deps.media, backend: deps.backend });
  const exports = deps.videos ? createVideoExportTools({ renders: videoRenders(deps.backend), ...deps.videos, backend: deps.backend }).tools : {};
  const tools: ToolRegistry = { ...project.tools, ...design.tools, ...preview.tools, ...media.tools, ...video.tools, ...exports, undo: history, redo: history };
  const clear = () => {
    project.clear();
    video.clear();
    design.clear();
  };
  return { tools, changeTextHistory: project.changeTextHistory, clear };
}
