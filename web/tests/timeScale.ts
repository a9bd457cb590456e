/**
 * The one setting that stretches the browser tests' deadlines on a loaded machine: scripts/test sets
 * TALVOY_TEST_TIME_SCALE from the load when the suite starts (1 to 4; 1 when unset), and
 * vitest.config.ts stretches vitest's own limits by it.
 */
const timeScale = Math.min(4, Math.max(1, Number(process.env.TALVOY_TEST_TIME_SCALE) || 1));

/** A limit of `ms` on a quiet machine, stretched by the load setting. */
export function scaled(ms: number): number {
  return Math.round(ms * timeScale);
}
