import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ErrorNotice } from "./ErrorNotice";

describe("ErrorNotice", () => {
  it("shows the mapped message with Try again only when a retry is given", () => {
    const retry = vi.fn();
    const { rerender } = render(<ErrorNotice error={{ data: "RATE_LIMITED:90000" }} onRetry={retry} />);
    expect(screen.getByRole("alert").textContent).toContain("Too many requests. Try again in 2 min.");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(retry).toHaveBeenCalled();
    rerender(<ErrorNotice error="Forbidden" />);
    expect(screen.queryByRole("button")).toBeNull();
  });
});
