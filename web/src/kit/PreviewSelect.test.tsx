import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { PreviewSelect } from "./PreviewSelect";

afterEach(cleanup);

const WEIGHTS = ["Thin", "Light", "Regular", "Medium", "Semibold", "Bold", "Black"];

function mount() {
  const calls: string[] = [];
  function Harness() {
    const [value, setValue] = useState("Regular");
    return (
      <PreviewSelect
        ariaLabel="Font weight"
        value={value}
        options={WEIGHTS.map((w) => ({ value: w, label: w }))}
        onPreview={(v) => calls.push(`preview ${v}`)}
        onCancel={() => calls.push("cancel")}
        onChange={(v) => {
          calls.push(`change ${v}`);
          setValue(v);
        }}
      />
    );
  }
  render(<Harness />);
  const box = screen.getByRole("combobox", { name: "Font weight" });
  /** The option the focused combobox names as active, after it is pointed at from the open list. */
  const active = () => {
    const id = box.getAttribute("aria-activedescendant");
    if (id === null) return null;
    const option = document.getElementById(id);
    expect(option?.closest("[role=listbox]")?.id, "the active option lies in the list the box controls").toBe(box.getAttribute("aria-controls"));
    expect(option?.getAttribute("role")).toBe("option");
    return option?.textContent;
  };
  const key = (k: string) => fireEvent.keyDown(box, { key: k });
  return { box, calls, active, key };
}

describe("PreviewSelect", () => {
  it("is a select-only combobox: the focus stays on it and it names the active option, previewing each one", () => {
    const t = mount();
    t.box.focus();
    expect(t.box.getAttribute("aria-expanded")).toBe("false");
    expect(t.active()).toBeNull();
    // [key pressed, active option after it]
    const steps: [string, string][] = [
      ["ArrowDown", "Regular"], // opens on the current value
      ["ArrowDown", "Medium"],
      ["End", "Black"],
      ["ArrowDown", "Black"], // stays at the end
      ["Home", "Thin"],
      ["ArrowUp", "Thin"],
      ["s", "Semibold"], // type-ahead
    ];
    for (const [k, expected] of steps) {
      t.key(k);
      expect(t.active(), `after ${k}`).toBe(expected);
      expect(document.activeElement).toBe(t.box);
    }
    expect(t.box.getAttribute("aria-expanded")).toBe("true");
    expect(t.calls).toEqual(["preview Medium", "preview Black", "preview Thin", "preview Semibold"]);
    t.key("Enter");
    expect(t.calls.at(-1)).toBe("change Semibold");
    expect(t.box.getAttribute("aria-expanded")).toBe("false");
    expect(t.box.getAttribute("aria-activedescendant")).toBeNull();
  });

  it.each([
    ["Escape", "cancel"],
    ["Tab", "cancel"],
    [" ", "change Medium"],
  ])("closes on %j with %s", (k, outcome) => {
    const t = mount();
    t.key(" ");
    expect(t.active()).toBe("Regular");
    t.key("ArrowDown");
    t.key(k);
    expect(t.calls).toEqual(["preview Medium", outcome]);
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("ignores keys with a modifier held", () => {
    const t = mount();
    fireEvent.keyDown(t.box, { key: "ArrowDown", altKey: true });
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});
