import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DeletedToast } from "./WorkspaceLifecycle";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the deleted-design toast", () => {
  it("offers Undo and goes away by itself after 15 s", () => {
    vi.useFakeTimers();
    const gone = vi.fn();
    const undo = vi.fn();
    render(<DeletedToast title="Design deleted" onUndo={undo} onGone={gone} />);
    act(() => screen.getByRole("button", { name: "Undo" }).click());
    expect(undo).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(14_999));
    expect(gone).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(gone).toHaveBeenCalledTimes(1);
  });
});
