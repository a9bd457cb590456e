import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";
import { createCreativeStore, type CreativeStore } from "./fakeCreative";
import type { FileUrl } from "./objectStorage";
import type { TargetDesigns } from "./storeRecords";

const DESIGN_FUNCTIONS = /^(designs|artboards|shelves):|^projects:(setC|c)overAsset$/;

/**
 * The records backend's design rows: one store of designs, artboards, shelves, deleted designs and
 * covers answers the designer, the splash view and the agent tools alike. `designs:listTargets`
 * lists those designs after the ones `seeded` lists (the store views' seeded rows, which have no
 * stored design behind them), and removing a target removes it from both (the stored designs go
 * to "Recently deleted"). `stored` are designs as "designs:create" receives them.
 */
export function designRowHandlers(
  seeded: FakeHandlers,
  stored: readonly Args[] = [],
  fileUrl?: FileUrl,
): { store: CreativeStore; handlers: FakeHandlers } {
  const { store, handlers } = createCreativeStore({ fileUrl });
  const { queries = {}, mutations = {} } = handlers;
  for (const design of stored) mutations["designs:create"]!({ ...design });
  const seededTargets = (args: Args) => (seeded.queries?.["designs:listTargets"]?.(args) as TargetDesigns[] | undefined) ?? [];

  const listTargets = (args: Args): TargetDesigns[] => {
    const targets = seededTargets(args).map((t) => ({ ...t, designs: [...t.designs] }));
    for (const design of store.designs.values()) {
      if (design.projectId !== args.projectId) continue;
      let entry = targets.find((t) => t.target === design.target);
      if (!entry) targets.push((entry = { target: design.target, designs: [] }));
      entry.designs.push({
        _id: design._id,
        ...(design.documentId ? { documentId: design.documentId } : {}),
        locale: design.locale,
        name: design.name,
        ...(design.theme ? { theme: design.theme } : {}),
        artboards: (store.artboards.get(design._id) ?? []).map(({ _id, revision, updatedAt, document }) => ({ _id, revision, updatedAt, document })),
      });
    }
    return targets;
  };

  const removeTarget = (args: Args) => {
    seeded.mutations?.["designs:removeTarget"]?.(args);
    return mutations["designs:removeTarget"]!(args);
  };

  // Only the design functions: assets, uploads and AI jobs are other stores' in this backend.
  const own = (table: NonNullable<FakeHandlers["queries"]>) =>
    Object.fromEntries(Object.entries(table).filter(([name]) => DESIGN_FUNCTIONS.test(name)));
  return {
    store,
    handlers: {
      queries: { ...own(queries), "designs:listTargets": listTargets },
      mutations: { ...own(mutations), "designs:removeTarget": removeTarget },
    },
  };
}
