import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useDiscardGuard } from "./useDiscardGuard";

function Editor({ dirty, leave }: { dirty: boolean; leave: () => void }) {
  const guarded = useDiscardGuard(dirty, leave);
  return <button onClick={guarded}>Leave</button>;
}

describe("useDiscardGuard", () => {
  it("leaves at once when clean, asks once when dirty, and leaves only on Discard", async () => {
    const leave = vi.fn();
    const { rerender } = render(<Editor dirty={false} leave={leave} />);
    fireEvent.click(screen.getByText("Leave"));
    expect(leave).toHaveBeenCalledTimes(1);

    rerender(<Editor dirty leave={leave} />);
    fireEvent.click(screen.getByText("Leave"));
    fireEvent.click(screen.getByText("Leave"));
    await screen.findByRole("dialog", { name: "Discard changes" });
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(leave).toHaveBeenCalledTimes(2));
  });
});
