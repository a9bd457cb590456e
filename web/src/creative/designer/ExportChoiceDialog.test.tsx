import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { artboard } from "../../shared/design/testFixtures";
import { ExportChoiceDialog } from "./ExportChoiceDialog";

// Ten artboards, the last one skipped: at fit zoom the strip is too narrow for its checkboxes.
const ARTBOARDS = [...Array.from({ length: 9 }, (_, i) => artboard(`a${i + 1}`, `Screen ${i + 1}`)), { ...artboard("a10", "Extra"), excluded: true }];

function show(initial: string[] = []) {
  const onExport = vi.fn();
  render(<ExportChoiceDialog artboards={ARTBOARDS} initial={initial} onExport={onExport} onClose={() => {}} />);
  const list = screen.getByRole("group", { name: "Screenshots to export" });
  const boxes = () => within(list).getAllByRole("checkbox") as HTMLInputElement[];
  return { onExport, boxes };
}

describe("choosing the screenshots to export", () => {
  it("lists every artboard by its place, starts with the included ones and exports the chosen two", () => {
    const { onExport, boxes } = show();
    expect(boxes().map((b) => b.labels?.[0]?.textContent)).toEqual([...Array.from({ length: 9 }, (_, i) => `${i + 1} · Screen ${i + 1}`), "Spare · Extra"]);
    expect(boxes().map((b) => b.checked)).toEqual([...Array(9).fill(true), false]);
    expect(screen.getByRole("button", { name: "Export 9 screenshots" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Select all" }));
    fireEvent.click(screen.getByRole("button", { name: "Select none" }));
    expect(screen.getByRole("button", { name: "Export" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(boxes()[1]!);
    expect(screen.getByRole("button", { name: "Export 1 screenshot" })).toBeTruthy();
    fireEvent.click(boxes()[4]!);
    fireEvent.click(screen.getByRole("button", { name: "Export 2 screenshots" }));
    expect(onExport).toHaveBeenCalledWith(["a2", "a5"]);
  });

  it("starts from the artboards checked in the strip", () => {
    const { boxes } = show(["a3"]);
    expect(boxes().filter((b) => b.checked)).toHaveLength(1);
    expect(boxes()[2]!.checked).toBe(true);
  });
});
