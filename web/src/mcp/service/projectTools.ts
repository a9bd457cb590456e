import type { BackendClient } from "../../backend/client";
import { canonicalJson, contentDigest } from "../storeTools";
import { expectRevision } from "./executor";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";

type Backend = Pick<BackendClient, "query" | "mutation">;

interface BriefState {
  brief: unknown;
  description: string;
}
interface Listing {
  locale: string;
  draft: Record<string, unknown>;
  revision: number;
}
type TextEntry =
  | { kind: "brief"; before: BriefState; after: BriefState }
  | { kind: "listing"; before: Record<string, unknown>; after: Record<string, unknown>; revision: number; store: string; locale: string };

interface History {
  past: TextEntry[];
  future: TextEntry[];
}

/** The brief's revision: the digest of the brief and description the project holds. */
export function briefRevision(project: { brief?: unknown; description?: unknown }): Promise<string> {
  return contentDigest({ brief: project.brief, description: project.description });
}

const ASSET_ID = /^[0-9a-z]{20,40}$/;

/** Every non-empty string member whose key ends with "assetId", with its path. */
export function assetReferences(value: unknown, path: string, out: { path: string; id: string }[] = []) {
  if (Array.isArray(value)) value.forEach((item, i) => assetReferences(item, `${path}[${i}]`, out));
  else if (value !== null && typeof value === "object")
    for (const [key, member] of Object.entries(value)) {
      const at = path ? `${path}.${key}` : key;
      if (key.toLowerCase().endsWith("assetid") && typeof member === "string" && member !== "") out.push({ path: at, id: member });
      else assetReferences(member, at, out);
    }
  return out;
}

const idsOf = (list: unknown): string[] =>
  Array.isArray(list) ? list.map((item: { _id?: unknown; assetId?: unknown; id?: unknown }) => String(item?._id ?? item?.assetId ?? item?.id ?? "")) : [];

/** The project, text and website tools, with the per-project text history behind undo and redo. */
export function createProjectTools(backend: Backend, openProject: (projectId: string) => void) {
  const histories = new Map<string, History>();
  const historyOf = (projectId: string) => {
    let history = histories.get(projectId);
    if (!history) histories.set(projectId, (history = { past: [], future: [] }));
    return history;
  };
  const push = (projectId: string, entry: TextEntry) => {
    const history = historyOf(projectId);
    history.past.push(entry);
    history.future = [];
  };
  const getProject = (projectId: unknown) => backend.query<Record<string, unknown>>("mcp:getProject", { projectId });

  async function updateBrief({ args, reauthorize }: ToolCall) {
    const project = await getProject(args.projectId);
    expectRevision(args.expectedRevision, await briefRevision(project));
    await reauthorize();
    const before: BriefState = { brief: project.brief ?? null, description: String(project.description ?? "") };
    await backend.mutation("mcp:updateBrief", {
      projectId: args.projectId,
      expectedBrief: before.brief,
      expectedDescription: before.description,
      brief: args.brief,
    });
    const brief = args.brief as { summary?: string } | null;
    const after: BriefState = { brief, description: brief?.summary ?? "" };
    push(String(args.projectId), { kind: "brief", before, after });
    return { revision: await contentDigest(after) };
  }

  async function updateListing({ args, reauthorize }: ToolCall) {
    await reauthorize();
    const answer = await backend.mutation<{ before: Record<string, unknown>; after: Record<string, unknown>; revision: number }>(
      "mcp:patchListing",
      { projectId: args.projectId, store: args.store, locale: args.locale, expectedRevision: args.expectedRevision, fields: args.fields },
    );
    const { before, after, revision } = answer;
    push(String(args.projectId), { kind: "listing", before, after, revision, store: String(args.store), locale: String(args.locale) });
    return answer;
  }

  /** Undoes or redoes the newest text change; refuses when the text changed since. */
  async function changeTextHistory(projectId: string, direction: "undo" | "redo", reauthorize: () => Promise<void>) {
    const history = historyOf(projectId);
    const from = direction === "undo" ? history.past : history.future;
    const entry = from.at(-1);
    if (!entry) fail("NOTHING_TO_UNDO:History is empty");
    const present = direction === "undo" ? entry.after : entry.before;
    const restore = direction === "undo" ? entry.before : entry.after;
    await reauthorize();
    if (entry.kind === "brief") {
      const [now, then] = [present as BriefState, restore as BriefState];
      await backend.mutation("mcp:updateBrief", {
        projectId,
        expectedBrief: now.brief,
        expectedDescription: now.description,
        brief: then.brief,
        description: then.description,
      });
    } else {
      const listings = await backend.query<Record<string, Listing[]>>("mcp:listings", { projectId });
      const listing = listings?.[entry.store]?.find((l) => l.locale === entry.locale);
      if (!listing || canonicalJson(listing.draft) !== canonicalJson(present))
        fail("REVISION_CONFLICT:Listing changed since this edit");
      const { locale: _locale, ...fields } = restore as Args;
      const answer = await backend.mutation<{ revision: number }>("mcp:restoreListing", {
        projectId,
        store: entry.store,
        locale: entry.locale,
        expectedRevision: listing.revision,
        fields,
      });
      entry.revision = answer.revision;
    }
    from.pop();
    (direction === "undo" ? history.future : history.past).push(entry);
    return { changed: true };
  }

  async function getWebsite({ args }: ToolCall) {
    const [site, assets] = await Promise.all([
      backend.query<Record<string, unknown> | null>("sites:get", { projectId: args.projectId }),
      backend.query("assets:listEditorAssets", { projectId: args.projectId }),
    ]);
    const revision = (site?.site as { revision?: number } | null | undefined)?.revision ?? 0;
    return { ...site, revision, assets };
  }

  async function updateWebsite({ args, reauthorize }: ToolCall) {
    const references = assetReferences({ settings: args.settings, locales: args.locales }, "");
    if (references.length > 0) {
      const [site, assets, videos] = await Promise.all([
        backend.query<{ site?: unknown } | null>("sites:get", { projectId: args.projectId }),
        backend.query("assets:listEditorAssets", { projectId: args.projectId }),
        backend.query("sites:videos", { projectId: args.projectId }),
      ]);
      const allowed = new Set([...idsOf(assets), ...idsOf(videos), ...assetReferences(site?.site ?? null, "").map((r) => r.id)]);
      for (const { path, id } of references) {
        if (!ASSET_ID.test(id)) fail(`INVALID_INPUT:${path} "${id}" is not an asset id`);
        if (!allowed.has(id)) fail(`NOT_FOUND:${path} asset "${id}" is not in this project`);
      }
    }
    await reauthorize();
    return backend.mutation("sites:save", {
      projectId: args.projectId,
      expectedRevision: args.expectedRevision,
      ...(args.settings !== undefined ? { settings: args.settings } : {}),
      ...(args.locales !== undefined ? { locales: args.locales } : {}),
    });
  }

  const tools: ToolRegistry = {
    get_project: async ({ args }) => {
      const project = await getProject(args.projectId);
      return { project, revision: await briefRevision(project) };
    },
    open_project: async ({ args }) => {
      openProject(String(args.projectId));
      return { opened: true };
    },
    list_listings: ({ args }) => backend.query("mcp:listings", { projectId: args.projectId }),
    update_brief: updateBrief,
    update_listing: updateListing,
    get_website: getWebsite,
    update_website: updateWebsite,
  };
  return { tools, changeTextHistory, clear: () => histories.clear() };
}
