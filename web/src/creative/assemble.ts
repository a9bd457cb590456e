// Builds a design document from its stored rows: the design row, one row per
// artboard and the project's shelf.
import type { Artboard, DesignDocument, Element, Shelf, Theme } from "../shared/design/schema";
import { artboard as artboardSchema, DEFAULT_THEME, designHead, MAX_ARTBOARDS } from "../shared/design/schema";
import { REPAIR_RUN } from "./textRuns";

export interface DesignRow {
  _id: string;
  schemaVersion: number;
  documentId?: string;
  projectId: unknown;
  locale: string;
  target: string;
  theme?: Theme;
  name?: string;
}

export interface ArtboardRow {
  _id: string;
  revision: number;
  document: unknown;
}

export interface DesignBase {
  design: DesignRow;
  artboards: ArtboardRow[];
}

export interface CachedArtboard {
  revision: number;
  artboard: Artboard;
  repaired: boolean;
}

/** Parsed artboards by row id, kept by the caller between assemblies. */
export type ArtboardCache = Map<string, CachedArtboard>;

export interface AssembledDesign {
  document: DesignDocument;
  designRowId: string;
  /** Artboard `id` → its stored row. */
  rows: Map<string, { rowId: string; revision: number }>;
  /** Ids of artboards whose stored form needed repair (save them again). */
  repaired: string[];
}

export const ARTBOARD_COUNT_MESSAGE = "A design must contain 1 to 20 artboards";

function repairElements(elements: unknown): { elements: unknown; repaired: boolean } {
  if (!Array.isArray(elements)) return { elements, repaired: false };
  let repaired = false;
  const fixed = elements.map((e: unknown) => {
    const layer = e as Partial<Element> | null;
    if (layer?.type === "richText" && Array.isArray(layer.runs) && layer.runs.length === 0) {
      repaired = true;
      return { ...layer, runs: [{ ...REPAIR_RUN, fill: { ...REPAIR_RUN.fill } }] };
    }
    return e;
  });
  return { elements: fixed, repaired };
}

function repairContainer<T>(value: T): { value: T; repaired: boolean } {
  if (!value || typeof value !== "object") return { value, repaired: false };
  const { elements, repaired } = repairElements((value as { elements?: unknown }).elements);
  return repaired ? { value: { ...value, elements } as T, repaired } : { value, repaired };
}

/** Throws the schema library's error for a stored record that fails validation. */
export function assembleDesign(
  base: DesignBase,
  shelfDocument: Shelf | null | undefined,
  cache: ArtboardCache,
): AssembledDesign {
  const artboards: Artboard[] = [];
  const rows = new Map<string, { rowId: string; revision: number }>();
  const repaired: string[] = [];
  for (const row of base.artboards) {
    let entry = cache.get(row._id);
    if (!entry || entry.revision !== row.revision) {
      const fixed = repairContainer(row.document);
      entry = { revision: row.revision, artboard: artboardSchema.parse(fixed.value), repaired: fixed.repaired };
      cache.set(row._id, entry);
    }
    artboards.push(entry.artboard);
    rows.set(entry.artboard.id, { rowId: row._id, revision: row.revision });
    if (entry.repaired) repaired.push(entry.artboard.id);
  }
  const live = new Set(base.artboards.map((r) => r._id));
  for (const key of [...cache.keys()]) if (!live.has(key)) cache.delete(key);

  if (artboards.length < 1 || artboards.length > MAX_ARTBOARDS) throw new Error(ARTBOARD_COUNT_MESSAGE);

  const row = base.design;
  const head = designHead.parse({
    schemaVersion: row.schemaVersion,
    id: row.documentId ?? row._id,
    projectId: String(row.projectId),
    locale: row.locale,
    target: row.target,
    theme: row.theme ?? DEFAULT_THEME,
    shelf: repairContainer(shelfDocument ?? { elements: [], revision: 0 }).value,
  });
  return { document: { ...head, artboards }, designRowId: row._id, rows, repaired };
}

/** Caches an artboard just saved, under its row id with the new row revision. */
export function rememberSavedArtboard(
  cache: ArtboardCache,
  rowId: string,
  artboard: Artboard,
  revision: number,
): Artboard {
  const saved = { ...artboard, revision };
  cache.set(rowId, { revision, artboard: saved, repaired: false });
  return saved;
}
