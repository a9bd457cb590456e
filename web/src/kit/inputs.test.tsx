import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ColorField, ColorPicker } from "./ColorPicker";
import { readRecentColors } from "./color";
import { ScrubNumberField } from "./ScrubNumberField";
import { useCompactToolbar } from "./layout";
import { Field, TextInput } from "./inputs";
import { RadioList, SegmentedControl, Switch } from "./controls";

beforeEach(() => localStorage.clear());

describe("ColorPicker", () => {
  it("restores the opening colour on Escape in the drag's edit group, then remembers it", () => {
    const changes: [string, string][] = [];
    const onEnd = vi.fn();
    render(<ColorPicker value="#ff0000" onChange={(c, g) => changes.push([c, g])} onEnd={onEnd} />);
    fireEvent.click(screen.getByRole("button", { name: "Pick color" }));
    const square = document.querySelector(".tv-color-square")!;
    fireEvent.pointerDown(square, { button: 0, pointerId: 1, clientX: 0, clientY: 0 });
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(changes.map(([c]) => c)).toEqual(["#ffffff", "#ff0000"]);
    expect(changes[0]![1]).toMatch(/^color-/);
    expect(changes[1]![1]).toBe(changes[0]![1]);
    expect(onEnd).toHaveBeenCalledTimes(1);
    expect(readRecentColors()).toEqual(["#ff0000"]);
    expect(document.querySelector(".tv-color-popover")).toBeNull();
  });

  it("applies a valid hex text and a picked colour, and restores an invalid text", async () => {
    const changes: string[] = [];
    render(<ColorPicker value="#112233" onChange={(c) => changes.push(c)} pickColor={async () => "#ABC"} />);
    fireEvent.click(screen.getByRole("button", { name: "Pick color" }));
    const hex = screen.getByRole("textbox", { name: "Hex color" }) as HTMLInputElement;
    fireEvent.change(hex, { target: { value: "zzz" } });
    fireEvent.blur(hex);
    expect(hex.value).toBe("#112233");
    fireEvent.change(hex, { target: { value: "0F0" } });
    fireEvent.blur(hex);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Eyedropper" }));
    });
    expect(changes).toEqual(["#00ff00", "#aabbcc"]);
  });

  it("applies typed colours in a ColorField once six digits normalise", () => {
    const changes: string[] = [];
    render(<ColorField label="Background" value="#000000" onChange={(c) => changes.push(c)} />);
    const text = screen.getByRole("textbox", { name: "Background hex" }) as HTMLInputElement;
    fireEvent.change(text, { target: { value: "#12345" } });
    fireEvent.change(text, { target: { value: "#123456" } });
    fireEvent.change(text, { target: { value: "nope" } });
    fireEvent.keyDown(text, { key: "Escape" });
    expect(changes).toEqual(["#123456"]);
    expect(text.value).toBe("#000000");
  });
});

describe("ScrubNumberField", () => {
  it("drags with Shift and Alt and parses typed commas", () => {
    const changes: [number, string | undefined][] = [];
    const onEnd = vi.fn();
    const { rerender } = render(
      <ScrubNumberField label="X" value={10} max={100} step={0.01} scrubStep={0.5} onChange={(v, g) => changes.push([v, g])} onScrubEnd={onEnd} />,
    );
    const handle = screen.getByText("X");
    fireEvent.pointerDown(handle, { button: 0, pointerId: 1, clientX: 100 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientX: 137, altKey: true });
    fireEvent.pointerMove(handle, { pointerId: 1, clientX: 137, shiftKey: true });
    fireEvent.pointerUp(handle, { pointerId: 1 });
    expect(changes.map(([v]) => v)).toEqual([11.85, 100]);
    expect(changes[0]![1]).toMatch(/^scrub-/);
    expect(onEnd).toHaveBeenCalledTimes(1);

    rerender(<ScrubNumberField label="X" value={3} step={0.1} onChange={(v, g) => changes.push([v, g])} />);
    const input = screen.getByRole("textbox", { name: "X" }) as HTMLInputElement;
    fireEvent.change(input, { target: { value: "1,5" } });
    fireEvent.blur(input);
    expect(changes.at(-1)).toEqual([1.5, undefined]);
    fireEvent.change(input, { target: { value: "x" } });
    fireEvent.blur(input);
    expect(input.value).toBe("3");
  });
});

describe("Field", () => {
  it("links its label and error message to the control", () => {
    render(
      <Field label="Name" error="Required">
        <TextInput />
      </Field>,
    );
    const input = screen.getByRole("textbox", { name: "Name" });
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(input.getAttribute("aria-describedby")!)?.textContent).toBe("Required");
  });
});

describe("useCompactToolbar", () => {
  it("is compact until measured, then follows the width", () => {
    let seen: boolean[] = [];
    function Bar() {
      const [ref, compact] = useCompactToolbar<HTMLDivElement>();
      seen.push(compact);
      return (
        <div
          ref={(el) => {
            if (el) el.getBoundingClientRect = () => ({ width: 1200 }) as DOMRect;
            ref(el);
          }}
        />
      );
    }
    render(<Bar />);
    expect(seen[0]).toBe(true);
    expect(seen.at(-1)).toBe(false);
    seen = [];
  });
});

describe("texts otherwise shown only in tooltips", () => {
  it("name and describe the choices of segmented controls and radio lists", () => {
    render(
      <>
        <SegmentedControl
          ariaLabel="Fit"
          value="fill"
          onChange={() => {}}
          options={[
            { value: "fill", label: "Fill", description: "Covers the frame" },
            { value: "fit", label: "Fit" },
          ]}
        />
        <RadioList
          ariaLabel="Build"
          value="a"
          onChange={() => {}}
          options={[
            { value: "a", title: "Build 1" },
            { value: "b", title: "Build 2", disabled: true, disabledReason: "Still processing" },
          ]}
        />
      </>,
    );
    const description = (name: string) => {
      const radio = screen.getByRole("radio", { name });
      return document.getElementById(radio.getAttribute("aria-describedby") ?? "")?.textContent ?? null;
    };
    expect(description("Fill")).toBe("Covers the frame");
    expect(description("Fit")).toBeNull();
    expect(description("Build 2")).toBe("Still processing");
    expect(description("Build 1")).toBeNull();
  });
});

describe("Switch", () => {
  it("shows its label beside the track when asked, keeping the label as its name", () => {
    const changes: boolean[] = [];
    render(<Switch showLabel label="Also save to Talvoy library" checked={false} onChange={(on) => changes.push(on)} />);
    const control = screen.getByRole("switch", { name: "Also save to Talvoy library" });
    expect(control.textContent).toBe("Also save to Talvoy library");
    fireEvent.click(screen.getByText("Also save to Talvoy library"));
    expect(changes).toEqual([true]);
  });

  it("shows nothing beside the track by default, where a row or field label shows the text", () => {
    render(<Switch label="Enable MCP" checked onChange={() => {}} />);
    expect(screen.getByRole("switch", { name: "Enable MCP" }).textContent).toBe("");
  });
});
