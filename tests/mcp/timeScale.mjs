// The one setting that stretches the MCP tests' bounds on a loaded machine: scripts/test sets
// TALVOY_TEST_TIME_SCALE from the load when the suite starts (1 to 4; 1 when unset).
import { setTimeout as sleep } from "node:timers/promises";

export const timeScale = Math.min(4, Math.max(1, Number(process.env.TALVOY_TEST_TIME_SCALE) || 1));

// A bound of `ms` on a quiet machine, stretched by the load setting.
export function scaled(ms) {
  return Math.round(ms * timeScale);
}

// Polls `condition` until it holds or `ms` (a quiet machine's time, scaled) have passed; answers
// its last value.
export async function until(condition, ms) {
  const deadline = Date.now() + scaled(ms);
  while (!condition() && Date.now() < deadline) await sleep(50);
  return condition();
}
