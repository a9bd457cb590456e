import type { FunctionRef } from "./api";
import type { Args, BackendClient, PageResult, PaginatedState, PaginatedWatch } from "./client";

/**
 * A live paginated query built from live single queries: one watch per page, each page starting at the
 * previous page's cursor, the pages' rows joined in order.
 */
export function watchPages<T>(
  watch: BackendClient["watch"],
  ref: FunctionRef | string,
  args: Args,
  initialNumItems: number,
  onUpdate: (state: PaginatedState<T>) => void,
): PaginatedWatch {
  const pages: { numItems: number; cursor: string | null; result?: PageResult<T>; stop?: () => void }[] = [];
  let stopped = false;
  const report = () => {
    if (stopped) return;
    const results: T[] = [];
    let status: PaginatedState<T>["status"] = "CanLoadMore";
    for (const [i, page] of pages.entries()) {
      if (!page.result) {
        status = i === 0 ? "LoadingFirstPage" : "LoadingMore";
        break;
      }
      results.push(...page.result.page);
      if (i === pages.length - 1 && page.result.isDone) status = "Exhausted";
    }
    onUpdate({ results, status });
  };
  const open = (numItems: number, cursor: string | null) => {
    const page: (typeof pages)[number] = { numItems, cursor };
    pages.push(page);
    page.stop = watch<PageResult<T>>(ref, { ...args, paginationOpts: { numItems, cursor } }, (value) => {
      page.result = value;
      report();
    });
  };
  open(initialNumItems, null);
  return {
    loadMore(numItems) {
      const last = pages[pages.length - 1];
      if (stopped || !last?.result || last.result.isDone) return;
      open(numItems, last.result.continueCursor);
      report();
    },
    stop() {
      stopped = true;
      for (const page of pages) page.stop?.();
    },
  };
}
