import { act, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "./Dialog";
import { useFocusKeeper } from "./focusKeeper";

function Keeper({ children }: { children: React.ReactNode }) {
  useFocusKeeper();
  return <>{children}</>;
}

/** A list whose controls are re-created on every change, as a re-rendered view does. */
function Rows() {
  const [rows, setRows] = useState(["One", "Two", "Three"]);
  const [round, setRound] = useState(0);
  const [busy, setBusy] = useState(false);
  return (
    <Keeper>
      <div role="group" aria-label="Store" key={round}>
        <button type="button" onClick={() => setRound((r) => r + 1)}>
          Switch
        </button>
      </div>
      <ul>
        {rows.map((row) => (
          <li key={row}>
            <button type="button" onClick={() => setRows((r) => r.filter((x) => x !== row))}>
              Delete {row}
            </button>
          </li>
        ))}
      </ul>
      <button type="button" disabled={busy} onClick={() => setBusy(true)}>
        Render
      </button>
      <button type="button" onClick={() => setBusy(false)}>
        Finish
      </button>
    </Keeper>
  );
}

afterEach(() => vi.useRealTimers());

describe("the focus keeper", () => {
  it("moves the focus to a re-rendered control, to the control after a removed one, and back to one that was busy", async () => {
    render(<Rows />);
    const focusAndClick = (el: HTMLElement) =>
      act(() => {
        el.focus();
        el.click();
      });

    await focusAndClick(screen.getByRole("button", { name: "Switch" }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Switch" })));

    await focusAndClick(screen.getByRole("button", { name: "Delete Two" }));
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Delete Three"));

    // A control that disables itself while it works gets the focus back when done.
    const renderButton = screen.getByRole("button", { name: "Render" });
    await focusAndClick(renderButton);
    expect((renderButton as HTMLButtonElement).disabled).toBe(true);
    act(() => renderButton.blur());
    await act(async () => screen.getByRole("button", { name: "Finish" }).click());
    await waitFor(() => expect(document.activeElement).toBe(renderButton));
  });

  it("keeps a busy control's place for as long as its work takes, a merely disabled one for a while", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    function Work() {
      const [busy, setBusy] = useState<"" | "marked" | "plain">("");
      return (
        <Keeper>
          <button type="button" disabled={busy === "marked"} aria-busy={busy === "marked" || undefined} onClick={() => setBusy("marked")}>
            Export
          </button>
          <button type="button" disabled={busy === "plain"} onClick={() => setBusy("plain")}>
            Send
          </button>
          <button type="button" onClick={() => setBusy("")}>
            Next
          </button>
        </Keeper>
      );
    }
    render(<Work />);
    const exportButton = screen.getByRole("button", { name: "Export" });
    act(() => {
      exportButton.focus();
      exportButton.click();
      // A browser drops the focus of a control that disables itself; the test's document does not.
      exportButton.blur();
    });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(document.activeElement).toBe(document.body);
    await act(async () => screen.getByRole("button", { name: "Next" }).click());
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(document.activeElement).toBe(exportButton);

    const send = screen.getByRole("button", { name: "Send" });
    act(() => {
      send.focus();
      send.click();
      send.blur();
    });
    await act(() => vi.advanceTimersByTimeAsync(3_100));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Next" }));
  });

  it("gives a dialog's focus to the successor of its opener when the opener was re-rendered meanwhile", async () => {
    function Opener() {
      const [open, setOpen] = useState(false);
      const [version, setVersion] = useState(0);
      return (
        <Keeper>
          <button type="button" key={version} onClick={() => setOpen(true)}>
            Connect
          </button>
          {open && (
            <Dialog
              title="Connect?"
              onClose={() => {
                setVersion((v) => v + 1);
                setOpen(false);
              }}
            >
              <button type="button">Inside</button>
            </Dialog>
          )}
        </Keeper>
      );
    }
    render(<Opener />);
    const first = screen.getByRole("button", { name: "Connect" });
    act(() => {
      first.focus();
      first.click();
    });
    act(() => screen.getByRole("button", { name: "Inside" }).focus());
    await act(async () => screen.getByRole("button", { name: "Close" }).click());
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Connect" })));
    expect(screen.getByRole("button", { name: "Connect" })).not.toBe(first);
  });
});
