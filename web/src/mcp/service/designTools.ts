// The design tools: list, read, create, copy between targets, edit and arrange a project's
// designs, with a history per design behind undo and redo.
import {
  type DesignBase,
  duplicateArtboard,
  elementAssetIds,
  newBlankArtboard,
  randomId,
  convertDocument,
  syncDesigns,
  type RetargetOptions,
  newDesignForTarget,
  phoneScreenshotOf,
  screenshotsThatFit,
} from "../../creative/publicDocuments";
import type { DesignDocument, Element } from "../../shared/design/schema";
import { canAddArtboard, designLimit, findTarget, safeArea, STORE_DEVICE_TARGET_IDS, type DesignTarget } from "../../shared/design/targets";
import { contentDigest } from "../storeTools";
import { applyEdits, editedAssetIds, mergeTheme, type DesignEdit } from "./designEdits";
import {
  createDesignStore,
  possibleTargets,
  mainTarget,
  requireLocale,
  resolveTarget,
  targetKind,
  type DesignBackend,
  type LoadedDesign,
  type ProjectSummary,
} from "./designStore";
import { expectRevision } from "./executor";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";

const HISTORY_LIMIT = 50;
const SAFE_AREA_NOTE = "Keep key art and text inside. Apple may crop the rest.";

interface DesignEntry {
  before: DesignDocument;
  after: DesignDocument;
}
interface History {
  past: DesignEntry[];
  future: DesignEntry[];
}

interface LibraryAsset {
  _id?: string;
  assetId?: string;
  id?: string;
  kind?: string;
  fileName?: string;
  width?: number;
  height?: number;
  logo?: boolean;
}

export interface DesignToolDeps {
  backend: DesignBackend;
  /** An error text, or nothing when the shader compiles. */
  compileShader(code: string, uniforms: Record<string, unknown>): string | undefined;
  createId?: () => string;
}

const assetIdOf = (asset: LibraryAsset) => String(asset.assetId ?? asset._id ?? asset.id ?? "");
const inUse = (artboards: readonly { excluded?: boolean }[]) => artboards.filter((a) => !a.excluded).length;
const layersOf = (doc: DesignDocument): Element[] => [...doc.artboards.flatMap((a) => a.elements), ...doc.shelf.elements];

function layerSummary(layer: Element) {
  return { id: layer.id, name: layer.name, type: layer.type, ...(layer.hidden ? { hidden: true } : {}) };
}

export function createDesignTools(deps: DesignToolDeps) {
  const { backend } = deps;
  const createId = deps.createId ?? randomId;
  const designs = createDesignStore(backend);
  const histories = new Map<string, History>();
  const historyOf = (key: string) => {
    let history = histories.get(key);
    if (!history) histories.set(key, (history = { past: [], future: [] }));
    return history;
  };

  const library = (projectId: unknown) => backend.query<LibraryAsset[]>("assets:listEditorAssets", { projectId, uploadedOnly: true }).then((list) => list ?? []);

  async function projectAndTarget(args: Args) {
    const project = await designs.getProject(args.projectId);
    return { project, target: resolveTarget(project, args.target) };
  }

  /** Loads, checks the expected revision, commits the change and records it in the history. */
  async function edit(
    call: ToolCall,
    change: (doc: DesignDocument, loaded: LoadedDesign, project: ProjectSummary) => Promise<DesignDocument> | DesignDocument,
    target?: DesignTarget,
  ) {
    const { args, reauthorize } = call;
    const project = await designs.getProject(args.projectId);
    const resolved = target ?? resolveTarget(project, args.target);
    const loaded = await designs.requireDesign(args.projectId, resolved);
    expectRevision(args.expectedRevision, loaded.revision);
    const committed = await designs.commit(loaded, await change(structuredClone(loaded.document), loaded, project), reauthorize);
    if (committed.revision !== loaded.revision) {
      const history = historyOf(`${String(args.projectId)}:${resolved.id}`);
      history.past.push({ before: loaded.document, after: committed.document });
      if (history.past.length > HISTORY_LIMIT) history.past.shift();
      history.future = [];
    }
    return committed;
  }

  async function listDesigns({ args }: ToolCall) {
    const project = await designs.getProject(args.projectId);
    const ids = possibleTargets(project);
    const rows = await Promise.all(
      ids.map(async (id) => {
        const target = findTarget(id)!;
        const base = await backend.query<DesignBase | null>("designs:getBase", { projectId: args.projectId, target: id });
        const artboards = (base?.artboards ?? []).map((row) => row.document as { excluded?: boolean });
        const kind = targetKind(id);
        return {
          target: id,
          label: target.label,
          kind,
          store: kind === "screenshots" ? target.store : null,
          size: { width: target.width, height: target.height },
          exists: Boolean(base),
          screenshots: inUse(artboards),
          spares: artboards.length - inUse(artboards),
          storeLimit: target.maxScreenshots,
          designLimit: designLimit(target),
        };
      }),
    );
    const otherDevices = STORE_DEVICE_TARGET_IDS.filter((id) => !ids.includes(id)).map((id) => {
      const target = findTarget(id)!;
      return { target: id, label: target.label, store: target.store };
    });
    return { primaryTarget: mainTarget(project), primaryLocale: project.primaryLocale, locales: project.locales, designs: rows, otherDevices };
  }

  async function getDesign({ args }: ToolCall) {
    const { project, target } = await projectAndTarget(args);
    requireLocale(project, args.locale);
    const loaded = await designs.load(args.projectId, target);
    if (!loaded) return { exists: false, target: target.id, label: target.label, next: "Call create_design with this target" };
    let document: DesignDocument | (Omit<DesignDocument, "artboards" | "shelf"> & { artboards: unknown[]; shelf: unknown }) = loaded.document;
    if (Array.isArray(args.artboardIds)) {
      const artboards = (args.artboardIds as string[]).map((id) => loaded.document.artboards.find((a) => a.id === id) ?? fail(`NOT_FOUND:Screenshot ${id} not found`));
      document = { ...loaded.document, artboards };
    }
    if (args.summary === true) {
      document = {
        ...document,
        artboards: (document.artboards as DesignDocument["artboards"]).map((a) => ({
          id: a.id,
          name: a.name,
          ...(a.excluded ? { excluded: true } : {}),
          ...(a.motion ? { motion: a.motion } : {}),
          layers: a.elements.map(layerSummary),
        })),
        shelf: { ...loaded.document.shelf, elements: loaded.document.shelf.elements.map(layerSummary) },
      };
    }
    const area = safeArea(target.id, target.width, target.height);
    const assets =
      args.assets === false
        ? undefined
        : (await library(args.projectId)).map((a) => ({
            assetId: assetIdOf(a),
            kind: a.kind,
            name: a.fileName,
            ...(a.width !== undefined && a.height !== undefined ? { width: a.width, height: a.height } : {}),
          }));
    return {
      exists: true,
      target: target.id,
      label: target.label,
      kind: targetKind(target.id),
      size: { width: target.width, height: target.height },
      storeLimit: target.maxScreenshots,
      designLimit: designLimit(target),
      ...(area
        ? {
            safeArea: { x: Math.round(area.x), y: Math.round(area.y), width: Math.round(area.width), height: Math.round(area.height) },
            note: SAFE_AREA_NOTE,
          }
        : {}),
      revision: loaded.revision,
      locale: args.locale ?? loaded.document.locale,
      primaryLocale: loaded.document.locale,
      document,
      ...(assets ? { assets } : {}),
    };
  }

  /** The source's artboards at another target's size, linked to the source. */
  function copyTo(source: DesignDocument, from: DesignTarget, to: DesignTarget): DesignDocument {
    const options: RetargetOptions = { to, createId, link: true };
    return convertDocument(source, from, options).document;
  }

  async function createDesign({ args, reauthorize }: ToolCall) {
    const { project, target } = await projectAndTarget(args);
    if (await designs.load(args.projectId, target)) fail(`ALREADY_EXISTS:${target.label} already has a design. Use get_design`);
    let made: { name: string; document: DesignDocument };
    const from = args.from as string | { target: string } | undefined;
    if (typeof from === "object") {
      const sourceTarget = resolveTarget(project, from.target);
      const source = await designs.requireDesign(args.projectId, sourceTarget);
      made = { name: `${project.name} · ${target.label}`, document: copyTo(source.document, sourceTarget, target) };
    } else {
      const [shots, assets] = await Promise.all([
        backend.query<LibraryAsset[]>("assets:listScreenshots", { projectId: args.projectId }).then((list) => list ?? []),
        library(args.projectId),
      ]);
      const sized = shots.map((s) => ({ id: assetIdOf(s), width: s.width, height: s.height }));
      const logo = assets.find((a) => a.logo);
      made = newDesignForTarget(
        {
          projectId: String(args.projectId),
          projectName: project.name,
          locale: project.primaryLocale,
          target: target.id,
          screenshotAssetIds: screenshotsThatFit(sized, target),
          ...(phoneScreenshotOf(sized) ? { phoneScreenshotAssetId: phoneScreenshotOf(sized)! } : {}),
          ...(logo ? { logoAssetId: assetIdOf(logo) } : {}),
          from: from === "blank" ? "blank" : "template",
          ...(typeof args.templateId === "string" ? { templateId: args.templateId } : {}),
        },
        createId,
      );
    }
    await reauthorize();
    await backend.mutation("designs:ensure", { projectId: args.projectId, name: made.name, document: made.document });
    const loaded = await designs.requireDesign(args.projectId, target);
    return { created: true, target: target.id, revision: loaded.revision };
  }

  async function syncDesign(call: ToolCall) {
    const { args } = call;
    const project = await designs.getProject(args.projectId);
    const from = resolveTarget(project, args.from);
    const to = resolveTarget(project, args.to);
    if (from.id === to.id) fail("INVALID_INPUT:Choose two different targets");
    const source = await designs.requireDesign(args.projectId, from);
    const { revision } = await edit(
      call,
      (doc) => {
        if (args.mode === "changes") return syncDesigns(source.document, doc, from, { to, createId }).document;
        const copy = copyTo(source.document, from, to);
        return { ...doc, theme: copy.theme, artboards: copy.artboards };
      },
      to,
    );
    return { revision };
  }

  /** Asset ids layers may use: the uploaded library, those already in the design, and the project's media. */
  async function allowedMedia(projectId: unknown, doc: DesignDocument, edits: readonly DesignEdit[]): Promise<Set<string>> {
    const allowed = new Set([...(await library(projectId)).map(assetIdOf), ...layersOf(doc).flatMap(elementAssetIds)]);
    const unknown = editedAssetIds(edits).filter((id) => !allowed.has(id));
    if (unknown.length > 0) {
      const found = await backend.query<(unknown | null)[]>("creatives:sources", { projectId, ids: unknown });
      unknown.forEach((id, i) => found?.[i] && allowed.add(id));
    }
    return allowed;
  }

  async function editDesign(call: ToolCall) {
    const { args } = call;
    const edits = (args.edits ?? []) as DesignEdit[];
    const { revision } = await edit(call, async (doc, loaded) => {
      const allowed = await allowedMedia(args.projectId, doc, edits);
      const edited = applyEdits(doc, edits, { target: loaded.target, allowed, compileShader: deps.compileShader });
      return args.theme ? { ...edited, theme: mergeTheme(edited.theme, args.theme as Args) } : edited;
    });
    return { revision };
  }

  async function addScreenshot(call: ToolCall) {
    let artboardId = "";
    const { revision } = await edit(call, (doc, loaded) => {
      if (doc.artboards.length >= designLimit(loaded.target)) fail("LIMIT_REACHED:This design holds no more screenshots");
      const duplicateId = call.args.duplicateId as string | undefined;
      const source = duplicateId === undefined ? undefined : (doc.artboards.find((a) => a.id === duplicateId) ?? fail("NOT_FOUND:Screenshot not found"));
      artboardId = createId();
      let added = source ? duplicateArtboard(source, artboardId, doc.artboards.map((a) => a.name), createId) : newBlankArtboard(doc, artboardId);
      if (!added.excluded && !canAddArtboard(loaded.target, doc.artboards)) added = { ...added, excluded: true };
      const at = source ? doc.artboards.indexOf(source) + 1 : doc.artboards.length;
      return { ...doc, artboards: [...doc.artboards.slice(0, at), added, ...doc.artboards.slice(at)] };
    });
    return { revision, artboardId };
  }

  async function removeScreenshot(call: ToolCall) {
    const ids = call.args.artboardIds as string[];
    const { revision } = await edit(call, (doc) => {
      if (ids.some((id) => !doc.artboards.some((a) => a.id === id))) fail("NOT_FOUND:Screenshot not found");
      const artboards = doc.artboards.filter((a) => !ids.includes(a.id));
      if (artboards.length === 0) fail("INVALID_INPUT:A design keeps at least one screenshot");
      return { ...doc, artboards };
    });
    return { revision };
  }

  async function reorderScreenshots(call: ToolCall) {
    const ids = call.args.artboardIds as string[];
    const { revision } = await edit(call, (doc) => {
      const complete = ids.length === doc.artboards.length && new Set(ids).size === ids.length && doc.artboards.every((a) => ids.includes(a.id));
      if (!complete) fail("INVALID_INPUT:Include every screenshot exactly once");
      return { ...doc, artboards: ids.map((id) => doc.artboards.find((a) => a.id === id)!) };
    });
    return { revision };
  }

  /** Undoes or redoes the newest agent change of a design; refuses when the design changed since. */
  async function changeDesignHistory(projectId: string, targetId: string | undefined, direction: "undo" | "redo", reauthorize: () => Promise<void>) {
    const project = await designs.getProject(projectId);
    const target = resolveTarget(project, targetId);
    const history = historyOf(`${projectId}:${target.id}`);
    const from = direction === "undo" ? history.past : history.future;
    const entry = from.at(-1);
    if (!entry) fail("NOTHING_TO_UNDO:History is empty");
    const loaded = await designs.requireDesign(projectId, target);
    const present = direction === "undo" ? entry.after : entry.before;
    if (loaded.revision !== (await contentDigest(present))) fail("REVISION_CONFLICT:The design changed since. Read it again");
    const committed = await designs.commit(loaded, direction === "undo" ? entry.before : entry.after, reauthorize);
    from.pop();
    const moved = direction === "undo" ? { before: committed.document, after: entry.after } : { before: entry.before, after: committed.document };
    (direction === "undo" ? history.future : history.past).push(moved);
    return { revision: committed.revision };
  }

  const tools: ToolRegistry = {
    list_designs: listDesigns,
    get_design: getDesign,
    create_design: createDesign,
    sync_design: syncDesign,
    edit_design: editDesign,
    add_screenshot: addScreenshot,
    remove_screenshot: removeScreenshot,
    reorder_screenshots: reorderScreenshots,
  };
  return { tools, changeDesignHistory, clear: () => histories.clear() };
}
