import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { useFocusKeeper } from "./focusKeeper";

// A kit button keeps the focus through its work and while it stands disabled; the focus keeper
// moves it on only once the button has become another control.

/** The publish dialog's footer as it goes: "Check changes" works, then stands as a disabled "Publish" beside the plan. */
function Publish({ onFocusSample }: { onFocusSample: (where: string) => void }) {
  useFocusKeeper();
  const [step, setStep] = useState<"ask" | "busy" | "plan">("ask");
  const sample = () => onFocusSample(document.activeElement === document.body ? "body" : (document.activeElement?.textContent ?? ""));
  return (
    <Dialog
      title="Publish"
      onClose={() => {}}
      footer={
        <>
          <Button variant="secondary">Cancel</Button>
          <Button disabled={step !== "ask"} loading={step === "busy"} onClick={() => setStep("busy")}>
            {step === "plan" ? "Publish" : "Check changes"}
          </Button>
        </>
      }
    >
      <section>
        <h3>Changes</h3>
        {step === "plan" ? (
          <ul>
            <li>Update texts</li>
          </ul>
        ) : (
          <p>Nothing checked yet</p>
        )}
      </section>
      <button type="button" onClick={() => (sample(), setStep("plan"))}>
        Finish check
      </button>
    </Dialog>
  );
}

describe("a kit button's focus", () => {
  it("stays on it while it works, and goes at once to the plan once it has become a disabled Publish", async () => {
    const samples: string[] = [];
    render(<Publish onFocusSample={(where) => samples.push(where)} />);
    const check = screen.getByRole("button", { name: "Check changes" });
    act(() => check.focus());
    fireEvent.click(check);
    // Busy, it is marked so but not disabled: a browser would drop the focus of a disabled one.
    expect([document.activeElement, check.getAttribute("aria-busy"), (check as HTMLButtonElement).disabled]).toEqual([check, "true", false]);
    // The check ends (clicked from the page's script, as its answer would come: the focus stays put).
    act(() => screen.getByRole("button", { name: "Finish check" }).click());
    expect(samples).toEqual(["Check changes"]);
    // Renamed, it is no longer the control that was pressed: the plan's heading takes the focus.
    expect(check.textContent).toBe("Publish");
    expect(document.activeElement === document.body).toBe(false);
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("heading", { name: "Changes" })), { timeout: 1000 });
    // Once the focus has left it, the disabled Publish is disabled as usual.
    expect((check as HTMLButtonElement).disabled).toBe(true);
  });
});
