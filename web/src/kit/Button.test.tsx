import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Button, IconButton } from "./Button";

afterEach(cleanup);

describe("a busy button", () => {
  it.each([
    ["Button", (busy: boolean, onClick: () => void) => <Button loading={busy} disabled={busy} onClick={onClick}>Refresh</Button>],
    ["Button with a tooltip", (busy: boolean, onClick: () => void) => <Button loading={busy} tooltip="Pulls again" onClick={onClick}>Refresh</Button>],
    ["IconButton", (busy: boolean, onClick: () => void) => <IconButton label="Refresh" loading={busy} onClick={onClick}>↻</IconButton>],
  ])("%s keeps the focus while it works, marked disabled and busy, and ignores presses", (_kind, draw) => {
    const presses: boolean[] = [];
    function Harness() {
      const [busy, setBusy] = useState(false);
      return draw(busy, () => {
        presses.push(busy);
        setBusy(true);
      });
    }
    render(<Harness />);
    const button = screen.getByRole("button", { name: "Refresh" }) as HTMLButtonElement;
    act(() => button.focus());
    fireEvent.click(button);
    expect(button.disabled).toBe(false);
    expect(button.getAttribute("aria-disabled")).toBe("true");
    expect(button.getAttribute("aria-busy")).toBe("true");
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(presses).toEqual([false]);
    // No second tab stop around it: the button itself still takes the focus.
    expect(document.querySelectorAll("[tabindex='0']")).toHaveLength(0);
  });

  it("that was pressed and then disabled keeps the focus until it leaves, then is disabled", () => {
    function Harness() {
      const [step, setStep] = useState(1);
      return (
        <>
          <Button disabled={step === 2} onClick={() => setStep(2)}>
            Continue
          </Button>
          <button>Elsewhere</button>
        </>
      );
    }
    render(<Harness />);
    const button = screen.getByRole("button", { name: "Continue" }) as HTMLButtonElement;
    act(() => button.focus());
    fireEvent.click(button);
    expect([button.disabled, button.getAttribute("aria-disabled"), document.activeElement === button]).toEqual([false, "true", true]);
    expect(button.getAttribute("aria-busy")).toBeNull();
    act(() => screen.getByRole("button", { name: "Elsewhere" }).focus());
    expect([button.disabled, button.getAttribute("aria-disabled")]).toEqual([true, null]);
  });

  it("submits no form while it works", () => {
    let submitted = 0;
    render(
      <form onSubmit={(e) => (e.preventDefault(), submitted++)}>
        <Button type="submit" loading>
          Save
        </Button>
      </form>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(submitted).toBe(0);
  });
});
