import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { Notice, ProgressBar, SaveStateIndicator, Toast, progressFill, saveStateTooltip } from "./status";
import { SafeImage, corsUrl } from "./media";
import { CopyButton } from "./Button";
import { Tooltip } from "./Tooltip";

describe("status components", () => {
  it("gives a determinate bar at least a 4% fill and reports the rounded value", () => {
    render(<ProgressBar value={0.01} />);
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("1");
    expect(progressFill(0.01)).toBe(4);
    expect(progressFill(2)).toBe(100);
  });

  it("labels save states and their tooltips", () => {
    expect(saveStateTooltip("conflict", "Someone else saved")).toBe("Changed elsewhere: Someone else saved");
    expect(saveStateTooltip("conflict")).toBe("Changed elsewhere");
    render(<SaveStateIndicator state="saving" />);
    expect(screen.getByRole("status", { name: "Saving…" })).toBeTruthy();
  });

  it("names each Dismiss with what it dismisses, the visible word first", () => {
    const dismissed: string[] = [];
    render(
      <>
        <Notice onDismiss={() => dismissed.push("notice")}>Pulled 1 language.</Notice>
        <Toast tone="success" title="Published" text="All texts are live." onDismiss={() => dismissed.push("toast")} />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Dismiss Pulled 1 language." }));
    fireEvent.click(screen.getByRole("button", { name: "Dismiss Published" }));
    expect(dismissed).toEqual(["notice", "toast"]);
  });

  it("expands an error toast's text on click and cuts it again", () => {
    render(<Toast tone="error" title="Upload failed because the server went away" />);
    const toast = screen.getByRole("alert");
    const title = screen.getByText(/Upload failed/);
    fireEvent.click(title);
    expect(toast.className).toContain("is-expanded");
    fireEvent.click(title);
    expect(toast.className).not.toContain("is-expanded");
  });
});

describe("SafeImage", () => {
  it.each([
    ["https://cdn.example.com/a.png", "https://cdn.example.com/a.png?cors=1"],
    ["HTTP://x/a.png?v=2", "HTTP://x/a.png?v=2&cors=1"],
    ["data:image/png;base64,AAAA", null],
  ])("corsUrl(%j) = %j", (url, out) => {
    expect(corsUrl(url)).toBe(out);
  });

  it("retries once with cors=1, then shows the placeholder", () => {
    const onError = vi.fn();
    render(<SafeImage src="https://cdn.example.com/a.png?v=1" alt="shot" onError={onError} />);
    fireEvent.error(screen.getByRole("img", { name: "shot" }));
    expect(screen.getByRole("img", { name: "shot" }).getAttribute("src")).toBe("https://cdn.example.com/a.png?v=1&cors=1");
    fireEvent.error(screen.getByRole("img", { name: "shot" }));
    expect(screen.getByRole("img", { name: "Missing image" })).toBeTruthy();
    expect(onError).toHaveBeenCalledTimes(2);
  });

  it("gives up at once on a data address", () => {
    render(<SafeImage src="data:image/png;base64,AAAA" alt="inline" />);
    fireEvent.error(screen.getByRole("img", { name: "inline" }));
    expect(screen.getByRole("img", { name: "Missing image" })).toBeTruthy();
  });
});

describe("buttons and tooltips", () => {
  it("shows Copied for 1.5 s after a successful copy", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<CopyButton text="secret-free text" />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button"));
    });
    expect(writeText).toHaveBeenCalledWith("secret-free text");
    expect(screen.getByRole("button").textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByRole("button").textContent).toBe("Copy");
    vi.useRealTimers();
  });

  it("shows a tooltip 250 ms after the pointer enters and hides it on a press", () => {
    vi.useFakeTimers();
    render(
      <Tooltip label="Helpful">
        <button>anchor</button>
      </Tooltip>,
    );
    const anchor = screen.getByRole("button");
    fireEvent.pointerEnter(anchor);
    act(() => vi.advanceTimersByTime(249));
    expect(screen.queryByRole("tooltip")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("tooltip").textContent).toBe("Helpful");
    fireEvent.pointerDown(anchor);
    expect(screen.queryByRole("tooltip")).toBeNull();
    vi.useRealTimers();
  });
});
