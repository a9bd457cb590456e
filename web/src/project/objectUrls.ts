/** How long a revoked address stays usable, so an image still decoding from it can finish. */
export const REVOKE_DELAY_MS = 30_000;

export interface ObjectUrls {
  create(blob: Blob): string;
  release(url: string): void;
  show(urls: readonly (string | null | undefined)[]): void;
  revokeAll(): void;
}

/**
 * The object addresses one view owns. `show` records what is on screen and revokes owned addresses
 * that left it; a released address belongs to someone else and is never revoked here.
 */
export function createObjectUrls(
  urlApi: Pick<typeof URL, "createObjectURL" | "revokeObjectURL"> = URL,
  schedule: (run: () => void, ms: number) => void = (run, ms) => void setTimeout(run, ms),
): ObjectUrls {
  const owned = new Set<string>();
  let shown = new Set<string>();

  const revoke = (url: string) => {
    if (!owned.delete(url)) return;
    schedule(() => urlApi.revokeObjectURL(url), REVOKE_DELAY_MS);
  };

  return {
    create(blob) {
      const url = urlApi.createObjectURL(blob);
      owned.add(url);
      return url;
    },
    release(url) {
      owned.delete(url);
    },
    show(urls) {
      const next = new Set(urls.filter((u): u is string => typeof u === "string" && u !== ""));
      for (const url of shown) if (!next.has(url)) revoke(url);
      shown = next;
    },
    revokeAll() {
      for (const url of [...owned]) revoke(url);
      shown = new Set();
    },
  };
}
