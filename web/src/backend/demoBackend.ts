import type { Args } from "./client";
import { createFakeBackend, paginate, type FakeBackend } from "./fakeBackend";
import { createSceneStore } from "./fakeScenes";

/** A project record as the backend's list holds it. */
export interface ProjectRecord {
  _id: string;
  name: string;
  description?: string;
  updatedAt: number;
  status: string;
  locales: string[];
  primaryLocale: string;
  targets?: string[];
  [key: string]: unknown;
}

const DAY = 86_400_000;

/** Sample projects of the demonstration mode. */
export function sampleProjectRecords(now: number = Date.now()): ProjectRecord[] {
  const make = (n: number, name: string, targets: string[] | undefined, status: string, locales: string[]): ProjectRecord => ({
    _id: `demo-project-${n}`,
    name,
    description: `${name}, a sample project.`,
    updatedAt: now - n * DAY,
    status,
    locales,
    primaryLocale: locales[0]!,
    ...(targets ? { targets } : {}),
  });
  return [
    make(1, "Habit Garden", ["iphone-6.9", "android-phone"], "synced", ["en-US", "de-DE", "fr-FR"]),
    make(2, "Trail Notes", ["iphone-6.9", "ipad-13"], "draft", ["en-US"]),
    make(3, "Pocket Ledger", undefined, "draft", ["en-US", "es-ES"]),
    make(4, "Studio Timer", ["mac", "windows"], "draft", ["en-US"]),
    make(5, "Lumen Reader", ["android-phone", "android-tablet-10"], "synced", ["en-US", "ja-JP"]),
  ];
}

/** What an in-memory backend starts from. */
export interface BackendRecords {
  workspace: { _id: string; name: string };
  user: { _id: string; heardFrom?: string };
  projects: ProjectRecord[];
}

/**
 * An in-memory hosted backend over `records` with the functions the frame calls, in the shapes
 * the deployment answers; nothing leaves the page. The demonstration mode and the window's test
 * backend both run on it.
 */
export function createRecordsBackend(records: BackendRecords): FakeBackend {
  let projects = [...records.projects];
  let user = { ...records.user };
  const byId = (args: Args) => projects.find((p) => p._id === args.projectId);

  const scenes = createSceneStore().handlers;
  return createFakeBackend({
    queries: {
      ...scenes.queries,
      "users:myWorkspace": () => records.workspace,
      "users:me": () => user,
      "projects:list": (args) => paginate(projects, args),
      "appVersion:minimumDesktopVersion": () => null,
    },
    mutations: {
      ...scenes.mutations,
      "users:setHeardFrom": (args) => {
        user = { ...user, heardFrom: String(args.heardFrom) };
        return null;
      },
      "projects:update": (args) => {
        const p = byId(args);
        if (!p) throw new Error("Project not found");
        projects = projects.map((q) => (q === p ? { ...q, name: String(args.name), updatedAt: Date.now() } : q));
        return null;
      },
      "projects:setLocalFolder": () => null,
      "projects:remove": (args) => {
        projects = projects.filter((p) => p._id !== args.projectId);
        return null;
      },
      "feedback:submit": () => null,
      "ai/uploads:createAiUploadUrl": () => "data:,",
    },
    actions: {
      "r2:createUpload": (args) => ({ objectKey: `demo/${String(args.fileName)}`, headers: { contentType: String(args.mimeType), cacheControl: "no-store" } }),
      "r2:completeUpload": () => null,
    },
  });
}

/** The hosted backend of the demonstration mode: sample data in memory, nothing leaves the page. */
export function createDemoBackendClient(now: number = Date.now()): FakeBackend {
  return createRecordsBackend({
    workspace: { _id: "demo-workspace", name: "Demo workspace" },
    user: { _id: "demo-user", heardFrom: "google" },
    projects: sampleProjectRecords(now),
  });
}
