import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { FailedPanel } from "./panelStates";
import { ProgressMeter, Toast } from "./status";

describe("ProgressMeter", () => {
  it.each([
    [0.423, "42", "42%", "Uploading, uploading the build, 40%"],
    [0, "0", "0%", "Uploading, uploading the build, 0%"],
    [1.7, "100", "100%", "Uploading, uploading the build, 100%"],
    [Number.NaN, "0", "0%", "Uploading, uploading the build, 0%"],
  ])("shows a share of %s as %s percent and announces it politely in tenths", (share, now, shown, spoken) => {
    render(<ProgressMeter share={share} phase="uploading the build" label="Uploading" />);
    expect(screen.getByRole("progressbar", { name: "Uploading" }).getAttribute("aria-valuenow")).toBe(now);
    expect(screen.getByText(shown)).toBeTruthy();
    const live = document.querySelector("[aria-live=polite]")!;
    expect(live.textContent).toBe(spoken);
  });

  it("gives a running toast's bar its share", () => {
    render(<Toast tone="running" title="Exporting screenshots" progress={0.37} />);
    expect(screen.getByRole("progressbar", { name: "Exporting screenshots" }).getAttribute("aria-valuenow")).toBe("37");
    expect(screen.getByText("37%")).toBeTruthy();
  });

  it("inside a region that is already live adds its words to it instead of a second live region", () => {
    render(
      <div role="status">
        <ProgressMeter share={0.4} label="Uploading" announce={false} />
      </div>,
    );
    expect(document.querySelectorAll("[aria-live]")).toHaveLength(0);
    expect(screen.getByRole("status").textContent).toContain("Uploading, 40%");
  });

  it("adds the bytes when they are known", () => {
    render(<ProgressMeter share={0.25} bytes="12 MB of 48 MB" label="Uploading" />);
    expect(screen.getByText("25% · 12 MB of 48 MB")).toBeTruthy();
  });
});

describe("FailedPanel", () => {
  it("says what failed and why, and asks again on Try again", () => {
    const retry = vi.fn();
    render(<FailedPanel title="The history could not load" message="Offline" onRetry={retry} />);
    const panel = screen.getByRole("alert");
    expect(panel.textContent).toContain("The history could not load");
    expect(panel.textContent).toContain("Offline");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(retry).toHaveBeenCalledTimes(1);
  });
});
