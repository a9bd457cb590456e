import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";
import type { ProjectImageRecord, ProjectRecord } from "./demoBackend";
import { storedAt, type FileUrl } from "./objectStorage";

interface ProjectAsset {
  assetId: string;
  projectId: string;
  kind: string;
  url: string;
  fileName?: string;
  displayType?: string;
}

/**
 * The project views' functions over the in-memory records: creation and its undo, links, the
 * brief, icons and logos, splash settings, image jobs and the AI brief.
 */
export function projectHandlers(
  projects: () => ProjectRecord[],
  setProjects: (list: ProjectRecord[]) => void,
  seed: readonly ProjectImageRecord[] = [],
  fileUrl?: FileUrl,
): FakeHandlers {
  // Seeded images keep their kind (icons, logo marks, screenshots …); the others are editor images.
  const assets: ProjectAsset[] = seed.map((image) => ({
    assetId: image._id,
    projectId: image.projectId,
    kind: image.kind || "image",
    url: image.url ?? "",
    fileName: image.fileName,
  }));
  const splash = new Map<string, Record<string, unknown>>();
  const current = new Map<string, { logo?: string; mark?: string }>();
  let next = 0;
  const id = (prefix: string) => `${prefix}-${++next}`;
  const patch = (args: Args, change: Record<string, unknown>) => {
    setProjects(projects().map((p) => (p._id === args.projectId ? { ...p, ...change, updatedAt: Date.now() } : p)));
    return null;
  };
  const brief = (args: Args) => ({
    summary: typeof args.manualContext === "string" && args.manualContext.length >= 20 ? args.manualContext : `${String(args.projectName)} helps people get their daily work done.`,
    audience: ["busy people"],
    features: ["quick start", "daily reminders"],
    differentiators: ["works offline"],
    tone: "friendly",
    keywords: ["productivity"],
  });

  return {
    queries: {
      "assets:listIcons": (args) =>
        assets.filter((a) => a.projectId === args.projectId && a.kind === "icon").map((a) => ({ assetId: a.assetId, url: a.url, isLogo: current.get(a.projectId)?.logo === a.assetId })),
      "assets:listLogoMarks": (args) =>
        assets.filter((a) => a.projectId === args.projectId && a.kind === "logo-mark").map((a) => ({ assetId: a.assetId, url: a.url, isCurrent: current.get(a.projectId)?.mark === a.assetId })),
      "assets:listEditorAssets": (args) =>
        assets
          .filter((a) => a.projectId === args.projectId && a.kind !== "icon" && a.kind !== "logo-mark" && (!args.uploadedOnly || a.url))
          .map((a) => ({ assetId: a.assetId, kind: a.kind, url: a.url, fileName: a.fileName, displayType: a.displayType, logo: false, missing: false })),
      "ai/generations:logoHistory": () => [],
      "ai/imageJobs:forProject": () => [],
      "ai/imageJobs:mine": () => [],
      "splash:get": (args) => splash.get(String(args.projectId)) ?? null,
    },
    mutations: {
      "projects:create": (args) => {
        const projectId = id("project");
        const record: ProjectRecord = {
          _id: projectId,
          name: String(args.name),
          description: String(args.description ?? ""),
          updatedAt: Date.now(),
          status: "draft",
          locales: [String(args.primaryLocale)],
          primaryLocale: String(args.primaryLocale),
          targets: args.targets as string[],
          ...(args.brief ? { brief: args.brief } : {}),
        };
        setProjects([record, ...projects()]);
        return projectId;
      },
      "projects:abortCreate": (args) => {
        setProjects(projects().filter((p) => p._id !== args.projectId));
        return null;
      },
      "projects:updateBrief": (args) => patch(args, { brief: args.brief, description: (args.brief as { summary?: string }).summary }),
      "projects:bindAsc": (args) => patch(args, { ascAppId: args.appId, ascAppName: args.appName, ascVersionId: args.versionId, ascVersionString: args.versionString }),
      "projects:bindPlay": (args) => patch(args, { playPackageName: args.packageName, playAppName: args.appName }),
      "projects:setIcon": () => null,
      "projects:setLogo": (args) => {
        current.set(String(args.projectId), { ...current.get(String(args.projectId)), logo: (args.assetId as string | null) ?? undefined });
        return null;
      },
      "projects:setLogoMark": (args) => {
        current.set(String(args.projectId), { ...current.get(String(args.projectId)), mark: (args.assetId as string | null) ?? undefined });
        return null;
      },
      "assets:register": (args) => {
        const asset: ProjectAsset = {
          assetId: id("asset"),
          projectId: String(args.projectId),
          kind: String(args.kind),
          url: storedAt(fileUrl, args.objectKey, `https://assets.example/${String(args.objectKey)}`),
          ...(typeof args.fileName === "string" ? { fileName: args.fileName } : {}),
          ...(typeof args.displayType === "string" ? { displayType: args.displayType } : {}),
        };
        assets.push(asset);
        if (asset.kind === "icon") current.set(asset.projectId, { ...current.get(asset.projectId), logo: asset.assetId });
        if (asset.kind === "logo-mark") current.set(asset.projectId, { ...current.get(asset.projectId), mark: asset.assetId });
        return asset.assetId;
      },
      "splash:save": (args) => {
        splash.set(String(args.projectId), { ...(args.settings as object), projectId: args.projectId, updatedAt: Date.now() });
        return null;
      },
      "splash:markInstalled": (args) => {
        const saved = splash.get(String(args.projectId));
        if (saved) splash.set(String(args.projectId), { ...saved, installedAt: Date.now() });
        return null;
      },
      "pages:ensurePublishingIdentity": () => null,
      "pages:lockIdentity": () => null,
      "ai/imageJobs:markApplied": () => null,
      "ai/imageJobs:markSeen": () => null,
    },
    actions: {
      "ai/brief:analyzeProjectFiles": brief,
      "ai/brief:composeProjectBrief": brief,
      "ai/imageJobs:startLogoConcepts": () => id("job"),
      "ai/imageJobs:startRefineLogo": () => id("job"),
      "ai/imageJobs:startLogoMark": () => id("job"),
    },
  };
}
