import { renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { BackendContext } from "../backend";
import { callsOf, makeBackend } from "./testSupport";
import { useAdOperations } from "./useAdOperations";

function runner(projectId: string | null = "p1") {
  const backend = makeBackend();
  const wrapper = ({ children }: { children: ReactNode }) => <BackendContext.Provider value={backend}>{children}</BackendContext.Provider>;
  const { result } = renderHook(() => useAdOperations(projectId, "google_ads"), { wrapper });
  return { ops: () => result.current, backend };
}

describe("operation identifiers", () => {
  it("reuses the pending identifier for the same fingerprint and makes a new one otherwise or after clearing", () => {
    const { ops } = runner();
    const first = ops().operationKeyFor('{"name":"a"}');
    expect(first).toMatch(/^[0-9a-f-]{36}$/);
    expect(ops().operationKeyFor('{"name":"a"}')).toBe(first);
    const other = ops().operationKeyFor('{"name":"b"}');
    expect(other).not.toBe(first);
    expect(ops().operationKeyFor('{"name":"a"}')).not.toBe(first);
    const again = ops().operationKeyFor('{"name":"a"}');
    ops().clearPendingOperation();
    expect(ops().operationKeyFor('{"name":"a"}')).not.toBe(again);
  });

  it("keeps what was made for the pending operation until it is cleared, but not a failure", async () => {
    const { ops } = runner();
    const id = ops().operationKeyFor("form");
    const make = vi.fn().mockRejectedValueOnce(new Error("load")).mockResolvedValueOnce(["first"]).mockResolvedValue(["later"]);
    await expect(ops().keptForOperation(id, make)).rejects.toThrow("load");
    expect(await ops().keptForOperation(id, make)).toEqual(["first"]);
    expect(await ops().keptForOperation(ops().operationKeyFor("form"), make)).toEqual(["first"]);
    ops().clearPendingOperation();
    expect(await ops().keptForOperation(ops().operationKeyFor("form"), make)).toEqual(["later"]);
  });
});

describe("runOperation", () => {
  it("records the operation and keeps the first 20 completed steps", async () => {
    const { ops, backend } = runner();
    const steps = Array.from({ length: 25 }, (_, i) => `step${i}`);
    const result = await ops().runOperation({
      operationId: "op-1",
      campaignId: "rec-1",
      kind: "update",
      run: async () => ({ steps }),
      onComplete: (r) => ({ completedSteps: r.steps, remoteCampaignResourceName: "customers/1/campaigns/2" }),
    });
    expect(result).toEqual({ steps });
    expect(callsOf(backend, "adCampaigns:startOperation")).toEqual([{ projectId: "p1", campaignId: "rec-1", provider: "google_ads", operationId: "op-1", kind: "update" }]);
    const updates = callsOf(backend, "adCampaigns:updateOperation");
    expect(updates[0]).toEqual({ operationId: "adOperation_1", status: "running", completedSteps: [] });
    expect(updates[1]).toEqual({ operationId: "adOperation_1", status: "completed", completedSteps: steps.slice(0, 20), remoteCampaignResourceName: "customers/1/campaigns/2" });
  });

  it("marks a failure with its displayed text and passes it on", async () => {
    const { ops, backend } = runner();
    const failure = new Error("  The operation ID is already used by different input  ");
    await expect(ops().runOperation({ operationId: "op", kind: "create", run: () => Promise.reject(failure), onComplete: () => ({ completedSteps: [] }) })).rejects.toBe(failure);
    expect(callsOf(backend, "adCampaigns:startOperation")[0]).not.toHaveProperty("campaignId");
    expect(callsOf(backend, "adCampaigns:updateOperation").at(-1)).toEqual({
      operationId: "adOperation_1",
      status: "failed",
      completedSteps: [],
      error: "The operation ID is already used by different input",
    });
  });

  it("needs a project", async () => {
    const { ops, backend } = runner(null);
    await expect(ops().runOperation({ operationId: "op", kind: "status", run: async () => null, onComplete: () => ({ completedSteps: [] }) })).rejects.toThrow("Open a project first");
    expect(callsOf(backend, "adCampaigns:startOperation")).toEqual([]);
  });
});
