import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { RadioList } from "./controls";
import { focusableIn } from "./focusable";

type Size = "small" | "medium" | "large";

function Form({ value }: { value: Size }) {
  return (
    <div data-testid="form">
      <button type="button">Before</button>
      <RadioList<Size>
        ariaLabel="Size"
        value={value}
        onChange={() => {}}
        options={[
          { value: "small", title: "Small" },
          { value: "medium", title: "Medium" },
          { value: "large", title: "Large" },
        ]}
      />
      <button type="button">After</button>
    </div>
  );
}

/** The group's tab stops among the form's: the buttons around it stay stops of their own. */
function radioStops() {
  const stops = focusableIn(screen.getByTestId("form"));
  expect(stops.filter((el) => el instanceof HTMLButtonElement).map((el) => el.textContent)).toEqual(expect.arrayContaining(["Before", "After"]));
  return stops.filter((el): el is HTMLInputElement => el instanceof HTMLInputElement).map((el) => el.labels?.[0]?.textContent);
}

describe("a radio group's tab stop", () => {
  it.each([
    ["small", "Small"],
    ["medium", "Medium"],
    ["large", "Large"],
  ] as const)("is the checked radio (%s), wherever it stands in the group", (value, stop) => {
    render(<Form value={value} />);
    expect(radioStops()).toEqual([stop]);
  });

  it("is the focused radio while the focus is inside the group", () => {
    render(<Form value="large" />);
    act(() => screen.getByRole("radio", { name: "Medium" }).focus());
    expect(radioStops()).toEqual(["Medium"]);
  });
});
