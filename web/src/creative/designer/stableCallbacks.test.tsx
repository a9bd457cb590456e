import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { withStableCallbacks } from "./stableCallbacks";

afterEach(cleanup);

describe("panels with stable callbacks", () => {
  it("re-render only for new data and always call the latest callback", () => {
    let renders = 0;
    const Panel = withStableCallbacks(({ label, onPick }: { label: string; onPick: () => void }) => {
      renders++;
      return <button onClick={onPick}>{label}</button>;
    }, ["onPick"]);
    const picked: string[] = [];
    const { rerender } = render(<Panel label="One" onPick={() => picked.push("first")} />);
    rerender(<Panel label="One" onPick={() => picked.push("second")} />);
    expect(renders).toBe(1);
    act(() => screen.getByRole("button").click());
    expect(picked).toEqual(["second"]);
    rerender(<Panel label="Two" onPick={() => picked.push("third")} />);
    expect([renders, screen.getByRole("button").textContent]).toEqual([2, "Two"]);
  });
});
