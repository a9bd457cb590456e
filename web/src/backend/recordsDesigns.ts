import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";
import { createCreativeStore, type CreativeStore } from "./fakeCreative";
import type { TargetDesigns } from "./storeRecords";

/**
 * The records backend's design rows: one store of designs, artboards and shelves answers the
 * designer, the splash view and the agent tools alike (`designs:getBase`, `designs:create`,
 * `designs:commit`, `designs:ensure`, artboard and shelf saves). `designs:listTargets` lists
 * those designs after the ones `seeded` lists (the store views' seeded rows, which have no
 * stored design behind them), and removing a target removes it from both.
 */
export function designRowHandlers(seeded: FakeHandlers): { store: CreativeStore; handlers: FakeHandlers } {
  const { store, handlers } = createCreativeStore();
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
        artboards: (store.artboards.get(design._id) ?? []).map(({ _id, revision, document }) => ({ _id, revision, document })),
      });
    }
    return targets;
  };

  const removeTarget = (args: Args) => {
    seeded.mutations?.["designs:removeTarget"]?.(args);
    for (const design of [...store.designs.values()]) {
      if (design.projectId !== args.projectId || design.target !== args.target) continue;
      store.designs.delete(design._id);
      store.artboards.delete(design._id);
    }
    return null;
  };

  const { queries = {}, mutations = {} } = handlers;
  return {
    store,
    handlers: {
      queries: {
        "designs:getBase": queries["designs:getBase"]!,
        "shelves:get": queries["shelves:get"]!,
        "designs:listTargets": listTargets,
      },
      mutations: {
        "designs:create": mutations["designs:create"]!,
        "designs:commit": mutations["designs:commit"]!,
        "designs:ensure": mutations["designs:ensure"]!,
        "artboards:save": mutations["artboards:save"]!,
        "artboards:create": mutations["artboards:create"]!,
        "artboards:remove": mutations["artboards:remove"]!,
        "artboards:reorder": mutations["artboards:reorder"]!,
        "shelves:save": mutations["shelves:save"]!,
        "designs:removeTarget": removeTarget,
      },
    },
  };
}
