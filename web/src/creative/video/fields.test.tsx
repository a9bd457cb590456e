import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { NumberField, PercentSlider } from "./fields";

describe("the video editor's fields", () => {
  it("are the kit's labelled fields, not bare browser inputs", () => {
    render(
      <>
        <NumberField label="Duration (seconds)" value={3} min={0.5} max={30} step={0.5} onCommit={() => {}} />
        <PercentSlider label="Volume" value={0.5} onChange={() => {}} />
      </>,
    );
    const duration = screen.getByLabelText("Duration (seconds)");
    expect(duration.classList.contains("tv-input")).toBe(true);
    expect(duration.closest(".tv-field")?.querySelector(".tv-field-label")?.textContent).toBe("Duration (seconds)");
    const volume = screen.getByLabelText("Volume");
    expect(volume.closest(".tv-field")?.textContent).toContain("50%");
  });
});
