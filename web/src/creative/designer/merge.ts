// Merging stored artboards pushed by the backend into the open design: a three-way merge of
// one artboard on canonical JSON, and the merge of a whole remote snapshot with the local state.
import type { Artboard, DesignDocument, Element, Shelf, Theme } from "../../shared/design/schema";
import type { CloudArtboardBinding } from "../../store/uiStore";

/** JSON with sorted keys and undefined values dropped; a missing value reads as null. */
export function canonicalJson(value: unknown): string {
  return JSON.stringify(sortKeys(value ?? null));
}

function sortKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map((v) => (v === undefined ? null : sortKeys(v)));
  if (value && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(value).sort()) {
      const v = (value as Record<string, unknown>)[key];
      if (v !== undefined) out[key] = sortKeys(v);
    }
    return out;
  }
  return value;
}

const FAILED = Symbol("merge failed");

function mergeValue(b: unknown, l: unknown, r: unknown): unknown {
  const cb = canonicalJson(b);
  const cl = canonicalJson(l);
  const cr = canonicalJson(r);
  if (cl === cb || cl === cr) return r;
  if (cr === cb) return l;
  return FAILED;
}

function survivingOrder(side: readonly Element[], alive: Set<string>, baseIds: Set<string>): string[] {
  return side.map((e) => e.id).filter((id) => alive.has(id) && baseIds.has(id));
}

function mergeOrder(b: Artboard, l: Artboard, r: Artboard, alive: Set<string>): string[] | null {
  const baseIds = new Set(b.elements.map((e) => e.id));
  const baseOrder = b.elements.map((e) => e.id).filter((id) => alive.has(id));
  const lOrder = survivingOrder(l.elements, alive, baseIds);
  const rOrder = survivingOrder(r.elements, alive, baseIds);
  const same = (a: string[], c: string[]) => a.length === c.length && a.every((id, i) => id === c[i]);
  const lChanged = !same(lOrder, baseOrder);
  const rChanged = !same(rOrder, baseOrder);
  if (lChanged && rChanged && !same(lOrder, rOrder)) return null;
  const [primary, secondary] = lChanged ? [l, r] : [r, l];
  const result = primary.elements.map((e) => e.id).filter((id) => alive.has(id));
  const secondaryIds = secondary.elements.map((e) => e.id);
  secondaryIds.forEach((id, index) => {
    if (!alive.has(id) || result.includes(id)) return;
    let at = 0;
    for (let k = index - 1; k >= 0; k--) {
      const found = result.indexOf(secondaryIds[k]!);
      if (found >= 0) {
        at = found + 1;
        break;
      }
    }
    result.splice(at, 0, id);
  });
  return result;
}

/** The three-way merge of one artboard, or null when both sides changed the same thing. */
export function mergeArtboard(base: Artboard, local: Artboard, remote: Artboard): Artboard | null {
  const fields = new Set([...Object.keys(base), ...Object.keys(local), ...Object.keys(remote)]);
  fields.delete("elements");
  fields.delete("revision");
  const merged: Record<string, unknown> = {};
  for (const field of fields) {
    const get = (a: Artboard) => (a as Record<string, unknown>)[field];
    const value = mergeValue(get(base), get(local), get(remote));
    if (value === FAILED) return null;
    if (value !== undefined) merged[field] = value;
  }
  const byId = (a: Artboard) => new Map(a.elements.map((e) => [e.id, e]));
  const [bm, lm, rm] = [byId(base), byId(local), byId(remote)];
  const elements = new Map<string, Element>();
  for (const id of new Set([...bm.keys(), ...lm.keys(), ...rm.keys()])) {
    const value = mergeValue(bm.get(id), lm.get(id), rm.get(id));
    if (value === FAILED) return null;
    if (value !== undefined && value !== null) elements.set(id, value as Element);
  }
  const order = mergeOrder(base, local, remote, new Set(elements.keys()));
  if (!order) return null;
  return {
    ...(merged as Omit<Artboard, "elements" | "revision">),
    elements: order.map((id) => elements.get(id)!),
    revision: Math.max(local.revision, remote.revision) + 1,
  } as Artboard;
}

export interface RemoteRow {
  rowId: string;
  revision: number;
  artboard: Artboard;
}

export interface RemoteSnapshot {
  rows: RemoteRow[];
  shelf: Shelf;
  shelfId?: string;
  shelfRevision: number;
  /** Set only when the remote theme differs from the last one applied. */
  theme?: Theme;
}

export interface LocalState {
  document: DesignDocument;
  bindings: Record<string, CloudArtboardBinding>;
  shelfRevision: number;
  dirty: ReadonlySet<string>;
  base: (artboardId: string, revision: number) => Artboard | undefined;
}

export interface MergeResult {
  changed: boolean;
  conflicts: string[];
  document: DesignDocument;
  bindings: Record<string, CloudArtboardBinding>;
  shelf?: { shelfId?: string; revision: number };
}

export function mergeRemote(local: LocalState, remote: RemoteSnapshot): MergeResult {
  const localById = new Map(local.document.artboards.map((a) => [a.id, a]));
  const bindings: Record<string, CloudArtboardBinding> = { ...local.bindings };
  const conflicts: string[] = [];
  let changed = false;
  const results: Artboard[] = [];
  const remoteIds = new Set<string>();

  for (const row of remote.rows) {
    const id = row.artboard.id;
    remoteIds.add(id);
    const mine = localById.get(id);
    const bound = local.bindings[id];
    const binding = { artboardId: row.rowId, revision: row.revision };
    if (!bound) {
      results.push(mine ?? row.artboard);
      bindings[id] = binding;
      changed = true;
      continue;
    }
    if (row.revision <= bound.revision || !mine) {
      if (mine) {
        results.push(mine);
      } else {
        results.push(row.artboard);
        bindings[id] = binding;
        changed = true;
      }
      continue;
    }
    if (local.dirty.has(id)) {
      const base = local.base(id, bound.revision);
      const merged = base ? mergeArtboard(base, mine, row.artboard) : null;
      if (!merged) {
        conflicts.push(id);
        results.push(mine);
        continue;
      }
      results.push(merged);
    } else {
      results.push(row.artboard);
    }
    bindings[id] = binding;
    changed = true;
  }

  const localOrder = local.document.artboards;
  const kept: { index: number; artboard: Artboard }[] = [];
  localOrder.forEach((artboard, index) => {
    if (remoteIds.has(artboard.id)) return;
    const bound = local.bindings[artboard.id];
    const dirty = local.dirty.has(artboard.id);
    if (bound && dirty) conflicts.push(artboard.id);
    if (bound && !dirty) {
      delete bindings[artboard.id];
      changed = true;
      return;
    }
    kept.push({ index, artboard });
  });
  const artboards = [...results];
  for (const { index, artboard } of kept) artboards.splice(Math.min(index, artboards.length), 0, artboard);
  if (artboards.map((a) => a.id).join("\n") !== localOrder.map((a) => a.id).join("\n")) changed = true;

  let shelf = local.document.shelf;
  let shelfBinding: MergeResult["shelf"];
  if (remote.shelfRevision > local.shelfRevision) {
    if (local.dirty.has("shelf")) {
      conflicts.push("shelf");
    } else {
      shelf = remote.shelf;
      shelfBinding = { revision: remote.shelfRevision, ...(remote.shelfId ? { shelfId: remote.shelfId } : {}) };
      changed = true;
    }
  }
  let theme = local.document.theme;
  if (remote.theme) {
    theme = remote.theme;
    changed = true;
  }
  const document = { ...local.document, artboards, shelf, theme };
  return {
    changed: changed && conflicts.length === 0,
    conflicts,
    document,
    bindings,
    ...(shelfBinding ? { shelf: shelfBinding } : {}),
  };
}
