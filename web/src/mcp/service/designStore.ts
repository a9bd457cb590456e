// Loading and committing a project's design for the agent tools: the project's targets, the design
// as the backend holds it (laid out at its target's size), and commits guarded by revisions.
import type { z } from "zod";
import type { BackendClient } from "../../backend/client";
import { assembleDesign, type DesignBase, retargetContext } from "../../creative/publicDocuments";
import { designDocument, type Artboard, type DesignDocument, type Element, type Shelf } from "../../shared/design/schema";
import {
  DEFAULT_TARGET_ID,
  DESIGN_TARGETS,
  findTarget,
  isAppleCreativeTarget,
  isAppleCreativeVideoTarget,
  isFeatureGraphicTarget,
  isInstallerTarget,
  isSplashTarget,
  STORE_DEVICE_TARGET_IDS,
  type DesignTarget,
} from "../../shared/design/targets";
import { canonicalJson, contentDigest } from "../storeTools";
import { fail } from "./tools";

export type DesignBackend = Pick<BackendClient, "query" | "mutation">;

export interface ProjectSummary {
  id?: string;
  _id?: string;
  name: string;
  primaryLocale: string;
  locales: string[];
  targets?: string[];
}

export interface LoadedDesign {
  target: DesignTarget;
  designId: string;
  document: DesignDocument;
  /** Artboard id → its row's revision. */
  rows: Map<string, number>;
  /** The shelf record's revision, 0 when there is none. */
  shelfRevision: number;
  revision: string;
}

export type TargetKind = "splash" | "play-feature-graphic" | "apple-creative" | "apple-video" | "mac-installer" | "screenshots";

export function targetKind(id: string): TargetKind {
  if (isSplashTarget(id)) return "splash";
  if (isFeatureGraphicTarget(id)) return "play-feature-graphic";
  if (isAppleCreativeTarget(id)) return "apple-creative";
  if (isAppleCreativeVideoTarget(id)) return "apple-video";
  if (isInstallerTarget(id)) return "mac-installer";
  return "screenshots";
}

const deviceTarget = (id: string) => findTarget(id)!;

/** The project's own targets; a project without any counts as having every non-desktop device. */
export function projectTargets(project: ProjectSummary): string[] {
  const own = (project.targets ?? []).filter((id) => findTarget(id));
  return own.length > 0 ? own : STORE_DEVICE_TARGET_IDS.filter((id) => deviceTarget(id).family !== "desktop");
}

export function mainTarget(project: ProjectSummary): string {
  const own = projectTargets(project);
  return own.includes(DEFAULT_TARGET_ID) ? DEFAULT_TARGET_ID : own[0]!;
}

/** Every target the project can have a design for: its own and the graphics they bring. */
export function possibleTargets(project: ProjectSummary): string[] {
  const own = projectTargets(project).map(deviceTarget);
  const mobile = (store: string) => own.some((t) => t.store === store && t.family !== "desktop");
  const extra = DESIGN_TARGETS.filter((t) => {
    if (isAppleCreativeTarget(t.id) || isAppleCreativeVideoTarget(t.id)) return mobile("apple");
    if (isFeatureGraphicTarget(t.id)) return mobile("play");
    if (isSplashTarget(t.id)) return own.some((o) => o.family === "phone" || o.family === "tablet");
    if (isInstallerTarget(t.id)) return own.some((o) => o.id === "mac-16-10");
    return false;
  });
  return [...new Set([...own.map((t) => t.id), ...extra.map((t) => t.id)])];
}

export function resolveTarget(project: ProjectSummary, id: unknown): DesignTarget {
  if (id === undefined) return deviceTarget(mainTarget(project));
  const target = findTarget(String(id));
  if (!target) fail(`INVALID_INPUT:Unknown target ${String(id)}. Read list_designs`);
  return target;
}

export function requireLocale(project: ProjectSummary, locale: unknown): void {
  if (locale !== undefined && !project.locales.includes(String(locale))) fail("INVALID_INPUT:Add the listing language first");
}

/** The schema's output, or INVALID_INPUT naming the first problem. */
export function parsed<S extends z.ZodType>(schema: S, value: unknown, what: string): z.output<S> {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  const issue = result.error.issues[0]!;
  const at = issue.path.length > 0 ? ` at ${issue.path.join(".")}` : "";
  return fail(`INVALID_INPUT:${what}${at}: ${issue.message}`);
}

/** An artboard stored at another size, laid out at the target's size with its ids kept. */
function fitArtboard(artboard: Artboard, target: DesignTarget): Artboard {
  if (artboard.width === target.width && artboard.height === target.height) return artboard;
  let nextId = artboard.id;
  const context = retargetContext({ ...target, width: artboard.width, height: artboard.height }, { to: target, createId: () => nextId });
  const frame = context.moveArtboard({ ...artboard, elements: [] });
  const elements = artboard.elements.flatMap((layer): Element[] => {
    nextId = layer.id;
    const moved = context.moveLayer(layer, artboard.name);
    return moved ? [moved] : [];
  });
  return { ...frame, id: artboard.id, revision: artboard.revision, elements };
}

const withoutRevision = <T extends { revision: number }>(value: T) => canonicalJson({ ...value, revision: 0 });

export function createDesignStore(backend: DesignBackend) {
  const getProject = (projectId: unknown) => backend.query<ProjectSummary>("mcp:getProject", { projectId });

  async function load(projectId: unknown, target: DesignTarget): Promise<LoadedDesign | null> {
    const [base, shelf] = await Promise.all([
      backend.query<DesignBase | null>("designs:getBase", { projectId, target: target.id }),
      backend.query<{ document: Shelf; revision: number } | null>("shelves:get", { projectId }),
    ]);
    if (!base) return null;
    const assembled = assembleDesign(base, shelf?.document ?? null, new Map());
    const rows = new Map([...assembled.rows].map(([id, row]) => [id, row.revision]));
    const shelfRevision = shelf?.revision ?? 0;
    // Revisions are the rows' own, so that a reload of a committed document digests the same.
    const document: DesignDocument = {
      ...assembled.document,
      shelf: { ...assembled.document.shelf, revision: shelfRevision },
      artboards: assembled.document.artboards.map((a) => fitArtboard({ ...a, revision: rows.get(a.id) ?? 0 }, target)),
    };
    return { target, designId: assembled.designRowId, document, rows, shelfRevision, revision: await contentDigest(document) };
  }

  async function requireDesign(projectId: unknown, target: DesignTarget): Promise<LoadedDesign> {
    const loaded = await load(projectId, target);
    if (!loaded) fail(`NOT_FOUND:${target.label} has no design yet. Call create_design first`);
    return loaded;
  }

  /** Sends what changed in one commit; a document equal to the loaded one sends nothing. */
  async function commit(loaded: LoadedDesign, next: DesignDocument, reauthorize: () => Promise<void>): Promise<{ document: DesignDocument; revision: string }> {
    const document = parsed(designDocument, next, "The design");
    const before = new Map(loaded.document.artboards.map((a) => [a.id, a]));
    const after = new Set(document.artboards.map((a) => a.id));
    const artboards = [
      ...document.artboards
        .filter((a) => !before.has(a.id) || withoutRevision(before.get(a.id)!) !== withoutRevision(a))
        .map((a) => ({ id: a.id, expectedRevision: before.has(a.id) ? (loaded.rows.get(a.id) ?? 0) : null, document: a })),
      ...loaded.document.artboards.filter((a) => !after.has(a.id)).map((a) => ({ id: a.id, expectedRevision: loaded.rows.get(a.id) ?? 0, document: null })),
    ];
    const order = document.artboards.map((a) => a.id);
    const orderChanged = canonicalJson(order) !== canonicalJson(loaded.document.artboards.map((a) => a.id));
    const shelfChanged = withoutRevision(document.shelf) !== withoutRevision(loaded.document.shelf);
    const themeChanged = canonicalJson(document.theme) !== canonicalJson(loaded.document.theme);
    if (artboards.length === 0 && !orderChanged && !shelfChanged && !themeChanged) return { document: loaded.document, revision: loaded.revision };
    await reauthorize();
    const answer = await backend.mutation<{ revisions?: Record<string, number>; shelfRevision?: number | null }>("designs:commit", {
      designId: loaded.designId,
      schemaVersion: document.schemaVersion,
      artboards,
      order,
      ...(shelfChanged ? { shelf: { expectedRevision: loaded.shelfRevision, document: document.shelf } } : {}),
      ...(themeChanged ? { theme: document.theme } : {}),
    });
    const revisions = answer?.revisions ?? {};
    const shelfRevision = shelfChanged ? answer?.shelfRevision : null;
    const committed: DesignDocument = {
      ...document,
      shelf: shelfRevision != null ? { ...document.shelf, revision: shelfRevision } : document.shelf,
      artboards: document.artboards.map((a) => (revisions[a.id] !== undefined ? { ...a, revision: revisions[a.id]! } : a)),
    };
    return { document: committed, revision: await contentDigest(committed) };
  }

  return { getProject, load, requireDesign, commit };
}
export type DesignStore = ReturnType<typeof createDesignStore>;
