import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Select, createTypeahead } from "./Select";

const fruits = ["Apple", "Banana", "Grape", "Gerbera", "Elderberry", "Fig"];

function Harness({ onChange }: { onChange?: (v: string) => void }) {
  const [value, setValue] = useState("Apple");
  return (
    <Select
      aria-label="Fruit"
      value={value}
      onChange={(e) => {
        setValue(e.target.value);
        onChange?.(e.target.value);
      }}
    >
      <option value="" hidden>
        Choose
      </option>
      {fruits.map((f) => (
        <option key={f} value={f} disabled={f === "Banana"}>
          {f}
        </option>
      ))}
    </Select>
  );
}

afterEach(() => vi.useRealTimers());

describe("Select", () => {
  it("chooses by type-ahead while closed: quick keys add up, a pause starts over", () => {
    vi.useFakeTimers();
    const changes: string[] = [];
    render(<Harness onChange={(v) => changes.push(v)} />);
    const button = screen.getByRole("combobox", { name: "Fruit" });
    fireEvent.keyDown(button, { key: "g" });
    vi.advanceTimersByTime(100);
    fireEvent.keyDown(button, { key: "e" });
    expect(changes).toEqual(["Grape", "Gerbera"]);
    vi.advanceTimersByTime(800);
    fireEvent.keyDown(button, { key: "e" });
    expect(changes.at(-1)).toBe("Elderberry");
    expect(button.textContent).toContain("Elderberry");
  });

  it("skips disabled options in type-ahead", () => {
    const find = createTypeahead(() => 0);
    const options = [
      { value: "b1", label: "Banana", disabled: true },
      { value: "b2", label: "Blueberry", disabled: false },
    ];
    expect(find("b", options)?.value).toBe("b2");
  });

  it("moves among enabled options with the keyboard and chooses with Enter", () => {
    const changes: string[] = [];
    render(<Harness onChange={(v) => changes.push(v)} />);
    const button = screen.getByRole("combobox", { name: "Fruit" });
    fireEvent.keyDown(button, { key: "ArrowDown" });
    const list = screen.getByRole("listbox", { name: "Fruit" });
    expect(button.getAttribute("aria-expanded")).toBe("true");
    expect(button.getAttribute("aria-controls")).toBe(list.id);
    fireEvent.keyDown(button, { key: "ArrowDown" }); // Banana is disabled: Grape
    // The focus stays on the combobox; the active option is named through it.
    expect(document.getElementById(button.getAttribute("aria-activedescendant")!)?.textContent).toBe("Grape");
    fireEvent.keyDown(button, { key: "Enter" });
    expect(changes).toEqual(["Grape"]);
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.keyDown(button, { key: " " });
    fireEvent.keyDown(button, { key: "End" });
    fireEvent.keyDown(button, { key: "ArrowDown" });
    fireEvent.keyDown(button, { key: "Enter" });
    expect(changes.at(-1)).toBe("Fig");
    fireEvent.keyDown(button, { key: "Enter" });
    fireEvent.keyDown(button, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.keyDown(button, { key: "ArrowDown", ctrlKey: true });
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("chooses with a click and signals an ordinary change event", () => {
    const changes: string[] = [];
    render(<Harness onChange={(v) => changes.push(v)} />);
    fireEvent.click(screen.getByRole("combobox", { name: "Fruit" }));
    fireEvent.click(screen.getByRole("option", { name: "Banana" }));
    expect(changes).toEqual([]);
    act(() => {
      fireEvent.click(screen.getByRole("option", { name: "Fig" }));
    });
    expect(changes).toEqual(["Fig"]);
    expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "Fruit" }));
  });

  it("keeps its own value without a value property, starting on the first enabled option", () => {
    render(
      <Select aria-label="Size" stepWithArrows>
        <option disabled>Tiny</option>
        <option>Small</option>
        <option>Large</option>
      </Select>,
    );
    const button = screen.getByRole("combobox", { name: "Size" });
    expect(button.textContent).toContain("Small");
    fireEvent.keyDown(button, { key: "ArrowDown" });
    expect(button.textContent).toContain("Large");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("shows the placeholder option for an unknown value", () => {
    render(
      <Select aria-label="Pick" value="zzz">
        <option value="">Choose one</option>
        <option value="a">A</option>
      </Select>,
    );
    const button = screen.getByRole("combobox", { name: "Pick" });
    expect(button.textContent).toContain("Choose one");
    expect(button.className).toContain("is-placeholder");
  });
});
