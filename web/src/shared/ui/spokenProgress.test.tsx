import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { progressWords, SPOKEN_PROGRESS_MS, useSpokenProgress } from "./spokenProgress";

function Spoken({ share, ended }: { share: number; ended: string | null }) {
  return <span data-testid="spoken">{useSpokenProgress(progressWords(share, "uploading the build"), ended)}</span>;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("spoken progress", () => {
  it.each([
    [0.004, undefined, "0%"],
    [0.42, "uploading the build", "42%, uploading the build"],
    [1.5, "verifying", "100%, verifying"],
  ])("%s with %s reads %s", (share, phase, words) => expect(progressWords(share, phase)).toBe(words));

  it("speaks at most every few seconds while running, the latest share, and the end at once", async () => {
    const view = render(<Spoken share={0.01} ended={null} />);
    const spoken = () => view.getByTestId("spoken").textContent;
    expect(spoken()).toBe("1%, uploading the build");
    for (const share of [0.02, 0.03, 0.04]) {
      view.rerender(<Spoken share={share} ended={null} />);
      await act(() => vi.advanceTimersByTimeAsync(1_000));
    }
    expect(spoken()).toBe("1%, uploading the build");
    await act(() => vi.advanceTimersByTimeAsync(SPOKEN_PROGRESS_MS));
    expect(spoken()).toBe("4%, uploading the build");
    view.rerender(<Spoken share={0.05} ended={null} />);
    view.rerender(<Spoken share={1} ended="Uploaded" />);
    expect(spoken()).toBe("Uploaded");
  });
});
