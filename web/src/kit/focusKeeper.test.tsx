import { act, render, screen, waitFor, within } from "@testing-library/react";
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

/** An empty state whose "Add scene" gives way to a scene strip with an "Add scene" of its own. */
function Scenes() {
  const [scenes, setScenes] = useState<string[]>([]);
  const add = () => setScenes((s) => [...s, `Scene ${s.length + 1}`]);
  return (
    <Keeper>
      <main>
        {scenes.length === 0 ? (
          <div>
            <button type="button" onClick={add}>
              Add scene
            </button>
          </div>
        ) : (
          <section>
            <button type="button">Preview video</button>
          </section>
        )}
        <div>
          {scenes.map((scene) => (
            <button key={scene} type="button">
              {scene}
            </button>
          ))}
          <button type="button" onClick={add}>
            Add scene
          </button>
        </div>
      </main>
    </Keeper>
  );
}

/** The next frame and the task after it: the keeper moves the focus before this, never seconds later. */
const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

afterEach(() => vi.useRealTimers());

describe("the focus keeper", () => {
  it.each([
    { change: "a removed row", view: <Rows />, press: "Delete Two", then: "Delete Three" },
    { change: "a control re-created in its place", view: <Rows />, press: "Switch", then: "Switch" },
    { change: "an empty state that gave way to a list", view: <Scenes />, press: "Add scene", then: "Add scene" },
  ])("moves the focus by the next frame after $change", async ({ view, press, then }) => {
    render(view);
    const pressed = screen.getAllByRole("button", { name: press })[0]!;
    act(() => {
      pressed.focus();
      pressed.click();
    });
    expect(pressed.isConnected).toBe(false);
    await nextFrame();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: then }));
  });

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

  it("after a row is removed, moves the focus into the next row, not to a like-named control of another row", async () => {
    function LikeNamedRows() {
      const [rows, setRows] = useState(["One", "Two", "Three"]);
      const [round, setRound] = useState(0);
      return (
        <Keeper>
          <ul>
            {rows.map((row) => (
              <li key={row === "One" ? `${row}-${round}` : row} aria-label={row}>
                <span>{row}</span>
                <button type="button" onClick={() => (row === "One" ? setRound((r) => r + 1) : setRows((r) => r.filter((x) => x !== row)))}>
                  Delete
                </button>
              </li>
            ))}
          </ul>
        </Keeper>
      );
    }
    render(<LikeNamedRows />);
    const deleteIn = (row: string) => screen.getByRole("listitem", { name: row }).querySelector("button")!;
    await act(async () => {
      deleteIn("Two").focus();
      deleteIn("Two").click();
    });
    await waitFor(() => expect(document.activeElement).toBe(deleteIn("Three")));
    // A row re-created in its place hands the focus to its own like-named control.
    const old = deleteIn("One");
    await act(async () => {
      old.focus();
      old.click();
    });
    await waitFor(() => expect(document.activeElement).toBe(deleteIn("One")));
    expect(deleteIn("One")).not.toBe(old);
  });

  it("after an empty state gives way to a list, moves the focus to the list's like-named control, not to the list's first", async () => {
    render(<Scenes />);
    const first = screen.getAllByRole("button", { name: "Add scene" })[0]!;
    await act(async () => {
      first.focus();
      first.click();
    });
    await waitFor(() => expect(screen.getAllByRole("button", { name: "Add scene" })).toHaveLength(1));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Add scene" })));
  });

  it("keeps the focus on the chosen radio of a group that a new view shows again, told apart by its label", async () => {
    function Modes() {
      const [mode, setMode] = useState("Native");
      const group = (
        <div role="radiogroup" aria-label="Splash type">
          {["Native", "Custom"].map((m) => (
            <label key={m}>
              <input type="radio" name="mode" checked={mode === m} onChange={() => setMode(m)} />
              {m}
            </label>
          ))}
        </div>
      );
      return <Keeper>{mode === "Native" ? <section key="native">{group}</section> : <div key="custom">{group}</div>}</Keeper>;
    }
    render(<Modes />);
    const custom = screen.getByRole("radio", { name: "Custom" });
    await act(async () => {
      custom.focus();
      custom.click();
    });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("radio", { name: "Custom" })));
    expect(screen.getByRole("radio", { name: "Custom" })).not.toBe(custom);
  });

  it("moves the focus from a control whose panel was hidden to its like in the panel shown instead", async () => {
    function Panels() {
      const [store, setStore] = useState("apple");
      const switcher = (
        <div role="group" aria-label="Store">
          {["apple", "play"].map((s) => (
            <button key={s} type="button" aria-pressed={store === s} onClick={() => setStore(s)}>
              {s}
            </button>
          ))}
        </div>
      );
      return (
        <Keeper>
          <div hidden={store !== "apple"} data-testid="apple">
            {switcher}
            <button type="button">Send to review</button>
          </div>
          <div hidden={store !== "play"} data-testid="play">
            {switcher}
          </div>
        </Keeper>
      );
    }
    render(<Panels />);
    const play = within(screen.getByTestId("apple")).getByRole("button", { name: "play" });
    await act(async () => {
      play.focus();
      play.click();
    });
    await waitFor(() => expect(document.activeElement).toBe(within(screen.getByTestId("play")).getByRole("button", { name: "play" })));
    const apple = within(screen.getByTestId("play")).getByRole("button", { name: "apple" });
    await act(async () => {
      apple.focus();
      apple.click();
    });
    await waitFor(() => expect(document.activeElement).toBe(within(screen.getByTestId("apple")).getByRole("button", { name: "apple" })));
  });

  it("waits for a control marked busy as long as it works, not only for a while", async () => {
    function Busy() {
      const [busy, setBusy] = useState(false);
      return (
        <Keeper>
          <button type="button" aria-busy={busy || undefined} disabled={busy} onClick={() => setBusy(true)}>
            Render
          </button>
          <button type="button" onClick={() => setBusy(false)}>
            Finish
          </button>
          <span data-testid="progress" />
        </Keeper>
      );
    }
    render(<Busy />);
    const renderButton = screen.getByRole("button", { name: "Render" });
    act(() => {
      renderButton.focus();
      renderButton.click();
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    // A minute on, the page changes while the render still runs: the focus is kept for Render.
    const now = Date.now();
    vi.spyOn(Date, "now").mockReturnValue(now + 60_000);
    act(() => {
      screen.getByTestId("progress").textContent = "50%";
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(document.activeElement).not.toBe(screen.getByRole("button", { name: "Finish" }));
    await act(async () => screen.getByRole("button", { name: "Finish" }).click());
    await waitFor(() => expect(document.activeElement).toBe(renderButton));
    vi.restoreAllMocks();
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

  it("in a dialog, moves the focus at once to what replaced a control, never to a button that dismisses it", async () => {
    // "Check changes" works, then stands renamed and disabled as "Publish" beside the new plan.
    function Publish() {
      const [step, setStep] = useState<"ask" | "busy" | "plan">("ask");
      return (
        <Keeper>
          <Dialog title="Publish" onClose={() => {}} footer={
            <>
              <button type="button">Cancel</button>
              <button type="button" disabled={step !== "ask"} aria-busy={step === "busy" || undefined} onClick={() => setStep("busy")}>
                {step === "plan" ? "Publish" : "Check changes"}
              </button>
            </>
          }>
            <section>
              <h3>Changes</h3>
              {step === "plan" ? <ul><li>Update texts</li></ul> : <p>Nothing checked yet</p>}
            </section>
            <button type="button" onClick={() => setStep("plan")}>
              Finish check
            </button>
          </Dialog>
        </Keeper>
      );
    }
    render(<Publish />);
    const check = screen.getByRole("button", { name: "Check changes" });
    act(() => {
      check.focus();
      check.click();
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    const started = Date.now();
    act(() => screen.getByRole("button", { name: "Finish check" }).click());
    // Straight away, not once the keeper's wait for a busy control's return runs out.
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Changes" })), { timeout: 1000 });
    expect(Date.now() - started).toBeLessThan(1000);
  });
});
