import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { artboard } from "../../shared/design/testFixtures";
import { AnimationBar } from "./AnimationBar";
import { AnimationClock } from "./animation";

describe("animation bar length", () => {
  it("typing a length is one gesture: every keystroke in one group, ended when the field is left", () => {
    const onChange = vi.fn();
    const onEndGroup = vi.fn();
    const board = { ...artboard("a"), motion: { duration: 8 } };
    render(<AnimationBar artboard={board} clock={new AnimationClock()} record={false} onRecord={vi.fn()} onChange={onChange} onEndGroup={onEndGroup} selectedIds={[]} onSelect={vi.fn()} />);
    const field = screen.getByRole("spinbutton");
    fireEvent.change(field, { target: { value: "1" } });
    fireEvent.change(field, { target: { value: "12" } });
    expect(onChange.mock.calls.map(([next, group]) => [next.motion.duration, group])).toEqual([
      [1, "length:a"],
      [12, "length:a"],
    ]);
    expect(onEndGroup).not.toHaveBeenCalled();
    fireEvent.blur(field);
    expect(onEndGroup).toHaveBeenCalledTimes(1);
  });
});
