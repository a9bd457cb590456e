import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { ScreenshotModePicker } from "./publishChoices";

describe("ScreenshotModePicker with nothing designed", () => {
  it.each([
    [undefined, "Screenshots on Google Play stay as they are."],
    [0, "Screenshots on Google Play stay as they are."],
    [3, "The 3 screenshots on Google Play stay as they are."],
  ])("live %s reads %s", (live, text) => {
    render(<ScreenshotModePicker store="Google Play" live={live} designed={0} mode="keep" onChange={() => {}} tooFew={null} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});
