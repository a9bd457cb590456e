import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DeletedToast, NoticeToast } from "./WorkspaceLifecycle";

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

  it("waits while Undo has the focus or the pointer is on the toast, then counts 15 s afresh", () => {
    vi.useFakeTimers();
    const gone = vi.fn();
    render(<DeletedToast title="Design deleted" onUndo={() => {}} onGone={gone} />);
    const undo = screen.getByRole("button", { name: "Undo" });
    act(() => void vi.advanceTimersByTime(10_000));
    act(() => undo.focus());
    act(() => void vi.advanceTimersByTime(60_000));
    expect(gone).not.toHaveBeenCalled();
    // The focus moving to Dismiss stays inside the toast.
    act(() => screen.getByRole("button", { name: /^Dismiss / }).focus());
    act(() => void vi.advanceTimersByTime(60_000));
    expect(gone).not.toHaveBeenCalled();
    const toast = screen.getByRole("status");
    fireEvent.pointerEnter(toast);
    act(() => screen.getByRole("button", { name: /^Dismiss / }).blur());
    act(() => void vi.advanceTimersByTime(60_000));
    expect(gone).not.toHaveBeenCalled();
    fireEvent.pointerLeave(toast);
    act(() => void vi.advanceTimersByTime(14_999));
    expect(gone).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(gone).toHaveBeenCalledTimes(1);
  });

  it("closes a finished notice after 6 s, counting again for a new one", () => {
    vi.useFakeTimers();
    const gone = vi.fn();
    const { rerender } = render(<NoticeToast title="Exported 2 screenshots" onGone={gone} />);
    screen.getByText("Exported 2 screenshots");
    act(() => void vi.advanceTimersByTime(5_000));
    rerender(<NoticeToast title="Installed. Your next build uses it" onGone={gone} />);
    act(() => void vi.advanceTimersByTime(5_999));
    expect(gone).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(gone).toHaveBeenCalledTimes(1);
  });
});
