import type { Args } from "./client";
import type { ProjectRecord } from "./demoBackend";
import type { FakeHandlers } from "./fakeBackend";

/**
 * The agent tools' project functions over the in-memory records: authorisation, the project
 * list, a project with its brief, listing drafts and the design snapshot. `userId` is the
 * signed-in user the answers name.
 */
export function mcpHandlers(projects: () => ProjectRecord[], setProjects: (list: ProjectRecord[]) => void, userId: () => string): FakeHandlers {
  const find = (args: Args) => {
    const project = projects().find((p) => p._id === args.projectId);
    if (!project) throw new Error("Project not found");
    return project;
  };
  return {
    queries: {
      "mcp:authorize": (args) => (find(args), { userId: userId() }),
      "mcp:listProjects": () => ({ userId: userId(), projects: projects().map((p) => ({ id: p._id, name: p.name, locales: p.locales })) }),
      "mcp:getProject": (args) => find(args),
      "mcp:listings": (args) => (find(args), { apple: [], google_play: [] }),
      "mcp:designSnapshot": (args) => (find(args), []),
    },
    mutations: {
      "mcp:updateBrief": (args) => {
        const project = find(args);
        if (JSON.stringify(project.brief ?? null) !== JSON.stringify(args.expectedBrief ?? null)) throw new Error("REVISION_CONFLICT:The brief changed");
        const brief = (args.brief ?? null) as { summary?: string } | null;
        const description = typeof args.description === "string" ? args.description : (brief?.summary ?? "");
        setProjects(projects().map((p) => (p === project ? { ...p, brief, description, updatedAt: Date.now() } : p)));
        return null;
      },
    },
  };
}
