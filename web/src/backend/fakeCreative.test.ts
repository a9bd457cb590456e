// @vitest-environment node
import { expect, it } from "vitest";
import { createFakeBackend } from "./fakeBackend";
import { CALL_LOG_KEPT, createCreativeStore } from "./fakeCreative";

it("logs the latest calls only, so a long session does not keep every call's arguments", async () => {
  const { store, handlers } = createCreativeStore();
  const backend = createFakeBackend(handlers);
  for (let n = 0; n < 4 * CALL_LOG_KEPT; n++) await backend.query("assetUsage:byProject", { projectId: `p${n}` });
  expect(store.log.length).toBeGreaterThanOrEqual(CALL_LOG_KEPT);
  expect(store.log.length).toBeLessThanOrEqual(2 * CALL_LOG_KEPT);
  const last = store.log.slice(-CALL_LOG_KEPT).map((c) => c.args.projectId);
  expect(last).toEqual(Array.from({ length: CALL_LOG_KEPT }, (_, i) => `p${3 * CALL_LOG_KEPT + i}`));
});
