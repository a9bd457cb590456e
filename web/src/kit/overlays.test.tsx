import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Dialog } from "./Dialog";
import { ContextMenu } from "./ContextMenu";
import { confirmDialog, promptDialog } from "./imperative";
import { Tooltip, TOOLTIP_DELAY_MS, TOOLTIP_LEAVE_GRACE_MS } from "./Tooltip";
import { announce } from "./announce";
import { ToastStack, Toast } from "./status";

/** A button that opens a dialog (with a field that takes the focus), which can ask a confirmation. */
function DialogOpener() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      {open && (
        <Dialog title="Edit" onClose={() => setOpen(false)}>
          <input aria-label="Field" autoFocus />
          <button onClick={() => void confirmDialog({ title: "Discard changes" })}>Ask</button>
        </Dialog>
      )}
    </>
  );
}

/** A button that opens a menu whose item opens a dialog, as the project cards do. */
function MenuOpener() {
  const [menu, setMenu] = useState(false);
  const [dialog, setDialog] = useState(false);
  return (
    <>
      <button onClick={() => setMenu(true)}>More</button>
      {menu && <ContextMenu x={0} y={0} onClose={() => setMenu(false)} actions={[{ label: "Rename…", run: () => setDialog(true) }]} />}
      {dialog && (
        <Dialog title="Rename" onClose={() => setDialog(false)}>
          <input aria-label="Name" autoFocus />
        </Dialog>
      )}
    </>
  );
}

const flushMicrotasks = () => act(async () => {});

function TwoDialogs({ onCloseFirst, onCloseSecond }: { onCloseFirst: () => void; onCloseSecond: () => void }) {
  const [second, setSecond] = useState(true);
  return (
    <>
      <Dialog title="First" onClose={onCloseFirst}>
        <button>first-a</button>
      </Dialog>
      {second && (
        <Dialog
          title="Second"
          onClose={() => {
            onCloseSecond();
            setSecond(false);
          }}
        >
          <button>second-a</button>
          <button>second-b</button>
        </Dialog>
      )}
    </>
  );
}

describe("Dialog", () => {
  it("closes only the top-most dialog on Escape and keeps Tab inside it", () => {
    const first = vi.fn();
    const second = vi.fn();
    render(<TwoDialogs onCloseFirst={first} onCloseSecond={second} />);
    expect(document.activeElement?.getAttribute("role")).toBe("dialog");
    const order: string[] = [];
    for (let i = 0; i < 4; i++) {
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
      order.push(document.activeElement?.textContent || document.activeElement?.getAttribute("aria-label") || "");
    }
    expect(order).toEqual(["Close", "second-a", "second-b", "Close"]);
    fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
    expect(document.activeElement?.textContent).toBe("second-b");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
  });

  it("makes the page behind it inert, the first dialog behind a second one too, and keeps toasts and the announcer heard", async () => {
    function Page() {
      const [first, setFirst] = useState(false);
      const [second, setSecond] = useState(false);
      return (
        <>
          <main>
            <button onClick={() => setFirst(true)}>Connect</button>
            <ToastStack>
              <Toast tone="success" title="Published" />
            </ToastStack>
          </main>
          {first && (
            <Dialog title="First" onClose={() => setFirst(false)}>
              <button onClick={() => setSecond(true)}>Connect</button>
            </Dialog>
          )}
          {second && (
            <Dialog title="Second" onClose={() => setSecond(false)}>
              <button>Confirm</button>
            </Dialog>
          )}
        </>
      );
    }
    announce("Ready");
    render(<Page />);
    const isInert = (el: Element) => el.closest("[inert]") !== null;
    const [opener] = screen.getAllByRole("button", { name: "Connect" });
    const toast = screen.getByText("Published");
    const announcer = document.querySelector("[data-announcer]")!;
    expect(isInert(opener!)).toBe(false);
    opener!.focus();
    fireEvent.click(opener!);
    const first = screen.getByRole("dialog", { name: "First" });
    // [element, inert while the first dialog is open]
    const inFirst = first.querySelector("button:not([aria-label])")!;
    expect([opener, inFirst, toast, announcer].map((el) => isInert(el!))).toEqual([true, false, false, false]);
    (inFirst as HTMLElement).focus();
    fireEvent.click(inFirst);
    const second = screen.getByRole("dialog", { name: "Second" });
    expect([opener, inFirst, toast, announcer, second].map((el) => isInert(el!))).toEqual([true, true, false, false, false]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await flushMicrotasks();
    expect([opener, inFirst].map((el) => isInert(el!))).toEqual([true, false]);
    expect(document.activeElement).toBe(inFirst);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await flushMicrotasks();
    expect(document.querySelectorAll("[inert]")).toHaveLength(0);
    expect(document.activeElement).toBe(opener);
  });

  it("ignores Escape and the backdrop when not dismissable", () => {
    const close = vi.fn();
    render(
      <Dialog title="Busy" onClose={close} dismissable={false}>
        body
      </Dialog>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement!);
    expect(close).not.toHaveBeenCalled();
    expect((screen.getByRole("button", { name: "Close" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("confirm and prompt dialogs", () => {
  it("enables confirming only when the required text is typed exactly (trimmed)", async () => {
    let answer: boolean | undefined;
    act(() => {
      void confirmDialog({ title: "Delete project", requireText: "DELETE", destructive: true }).then((a) => (answer = a));
    });
    const field = await screen.findByRole("textbox", { name: "Type DELETE to confirm" });
    const confirm = screen.getByRole("button", { name: "Confirm" }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: "delete" } });
    expect(confirm.disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  DELETE " } });
    expect(confirm.disabled).toBe(false);
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(answer).toBe(true));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("answers false when closed in any way", async () => {
    let answer: boolean | undefined;
    act(() => {
      void confirmDialog({ title: "Sure?" }).then((a) => (answer = a));
    });
    await screen.findByRole("dialog");
    fireEvent.keyDown(document.body, { key: "Escape" });
    await waitFor(() => expect(answer).toBe(false));
  });

  it("keeps the prompt's save disabled for blank text and answers null on cancel", async () => {
    let answer: string | null | undefined;
    act(() => {
      void promptDialog({ title: "Rename", value: "Old" }).then((a) => (answer = a));
    });
    const field = await screen.findByRole("textbox", { name: "Rename" });
    fireEvent.change(field, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(answer).toBeNull());
    act(() => {
      void promptDialog({ title: "Rename" }).then((a) => (answer = a));
    });
    const again = await screen.findByRole("textbox", { name: "Rename" });
    fireEvent.change(again, { target: { value: "  New name " } });
    fireEvent.keyDown(again, { key: "Enter" });
    await waitFor(() => expect(answer).toBe("New name"));
  });
});

describe("ContextMenu", () => {
  it("focuses the first enabled item, wraps with the arrows and runs the chosen action", () => {
    const ran = vi.fn();
    const close = vi.fn();
    render(
      <ContextMenu
        x={10}
        y={10}
        onClose={close}
        actions={[
          { label: "Cut", run: () => {}, disabled: true },
          { label: "Copy", run: () => ran("copy") },
          { label: "Delete", run: () => ran("delete"), danger: true, separated: true },
        ]}
      />,
    );
    expect(document.activeElement?.textContent).toBe("Copy");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement?.textContent).toBe("Copy");
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(ran).toHaveBeenCalledWith("delete");
    expect(close).toHaveBeenCalled();
  });
});

describe("focus after an overlay closes", () => {
  it("returns to the button that opened a dialog whose field took the focus, also under a confirmation", async () => {
    render(<DialogOpener />);
    const open = screen.getByRole("button", { name: "Open" });
    open.focus();
    fireEvent.click(open);
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Field" }));
    const ask = screen.getByRole("button", { name: "Ask" });
    ask.focus();
    fireEvent.click(ask);
    await screen.findByRole("dialog", { name: "Discard changes" });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Discard changes" })).toBeNull());
    await flushMicrotasks();
    expect(document.activeElement).toBe(ask);
    fireEvent.keyDown(ask, { key: "Escape" });
    await flushMicrotasks();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(open);
  });

  it("returns to a menu's button after Escape, and after a dialog one of its items opened", async () => {
    render(<MenuOpener />);
    const more = screen.getByRole("button", { name: "More" });
    more.focus();
    fireEvent.click(more);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await flushMicrotasks();
    expect(document.activeElement).toBe(more);
    fireEvent.click(more);
    fireEvent.click(screen.getByRole("menuitem", { name: "Rename…" }));
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Name" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await flushMicrotasks();
    expect(document.activeElement).toBe(more);
  });
});

describe("Tooltip", () => {
  it("stays while the pointer is on it, hides once the pointer leaves it, and Escape dismisses it alone", () => {
    vi.useFakeTimers();
    const close = vi.fn();
    try {
      render(
        <Dialog title="Host" onClose={close}>
          <Tooltip label="More about this">
            <button>Anchor</button>
          </Tooltip>
        </Dialog>,
      );
      const anchor = screen.getByRole("button", { name: "Anchor" });
      fireEvent.pointerEnter(anchor);
      act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
      const tip = screen.getByRole("tooltip");
      fireEvent.pointerLeave(anchor);
      fireEvent.pointerEnter(tip);
      act(() => vi.advanceTimersByTime(TOOLTIP_LEAVE_GRACE_MS * 2));
      expect(screen.getByRole("tooltip")).toBe(tip);
      fireEvent.pointerLeave(tip);
      expect(screen.queryByRole("tooltip")).toBeNull();

      fireEvent.pointerEnter(anchor);
      act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
      fireEvent.keyDown(anchor, { key: "Escape" });
      expect(screen.queryByRole("tooltip")).toBeNull();
      expect(close).not.toHaveBeenCalled();
      fireEvent.keyDown(anchor, { key: "Escape" });
      expect(close).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
