import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useReadinessVeil, VEIL_LIFT_MS } from "./ReadinessVeil";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the readiness veil", () => {
  it("covers each newly ready design until it is fitted, at the latest for 1.5 s", () => {
    const { result, rerender } = renderHook(({ ready, target }) => useReadinessVeil(ready, target), { initialProps: { ready: false, target: "a" } });
    expect(result.current.veiled).toBe(false);
    rerender({ ready: true, target: "a" });
    expect(result.current.veiled).toBe(true);
    act(() => result.current.lift());
    expect(result.current.veiled).toBe(false);

    rerender({ ready: true, target: "b" });
    expect(result.current.veiled).toBe(true);
    act(() => void vi.advanceTimersByTime(VEIL_LIFT_MS - 1));
    expect(result.current.veiled).toBe(true);
    act(() => void vi.advanceTimersByTime(1));
    expect(result.current.veiled).toBe(false);
  });
});
