import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Dialog } from "./Dialog";
import { ContextMenu } from "./ContextMenu";
import { confirmDialog, promptDialog } from "./imperative";
import { ErrorNotice } from "../errors/ErrorNotice";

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
