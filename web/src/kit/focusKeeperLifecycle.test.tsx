import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFocusKeeper } from "./focusKeeper";

function Work() {
  useFocusKeeper();
  const [busy, setBusy] = useState(false);
  return (
    <button type="button" disabled={busy} onClick={() => setBusy(true)}>
      Export
    </button>
  );
}

afterEach(() => vi.useRealTimers());

describe("the focus keeper's lifetime", () => {
  it("leaves no timer behind when its root goes, though it was waiting for a control", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const view = render(<Work />);
    const button = screen.getByRole("button", { name: "Export" });
    await act(async () => {
      button.focus();
      button.click();
    });
    // The disabled control lost the focus: the keeper looks again soon and waits for it a while.
    await act(async () => vi.advanceTimersByTime(1));
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
