import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { SplitPane } from "./SplitPane";

beforeEach(() => localStorage.clear());

describe("SplitPane", () => {
  it("steps by 0.02 with the arrow keys, clamped, and stores the ratio", () => {
    render(<SplitPane left="L" right="R" storageKey="talvoy:test-split" />);
    const handle = screen.getByRole("separator");
    expect(handle.getAttribute("aria-valuenow")).toBe("50");
    for (let i = 0; i < 3; i++) fireEvent.keyDown(handle, { key: "ArrowRight" });
    expect(handle.getAttribute("aria-valuenow")).toBe("56");
    expect(localStorage.getItem("talvoy:test-split")).toBe("0.56");
    for (let i = 0; i < 30; i++) fireEvent.keyDown(handle, { key: "ArrowLeft" });
    expect(handle.getAttribute("aria-valuenow")).toBe("20");
    fireEvent.doubleClick(handle);
    expect(localStorage.getItem("talvoy:test-split")).toBe("0.5");
  });

  it.each([
    ["0.9", 50],
    ["abc", 50],
    ["0.3", 30],
  ])("starts from a stored %j at %d", (stored, percent) => {
    localStorage.setItem("k", stored);
    render(<SplitPane left="L" right="R" storageKey="k" />);
    expect(screen.getByRole("separator").getAttribute("aria-valuenow")).toBe(String(percent));
  });

  it("follows a drag, stopping at 0.2", () => {
    render(<SplitPane left="L" right="R" storageKey="k" />);
    const handle = screen.getByRole("separator");
    const container = handle.parentElement!;
    container.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1000, height: 500, right: 1000, bottom: 500, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(handle, { pointerId: 1, clientX: 500 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientX: 5 });
    fireEvent.pointerUp(handle, { pointerId: 1, clientX: 5 });
    expect(handle.getAttribute("aria-valuenow")).toBe("20");
    expect(localStorage.getItem("k")).toBe("0.2");
  });
});
