import { render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { unsavedWorkFixture } from "./unsavedTesting";
import {
  confirmLeave,
  flushUnsavedWork,
  hasUnsavedWork,
  unsavedMessage,
  useUnsavedWork,
} from "./unsavedWork";

const register = unsavedWorkFixture();

describe("unsaved-work message", () => {
  it.each([
    [["connection", "export"], "An export is still running. Some changes could not be saved yet. Check your connection and try again."],
    [["conflict", undefined, "export"], "An export is still running. Some changes conflict with a newer version. Some changes could not be saved yet. Check your connection and try again."],
    [["something-else"], "Some changes could not be saved yet. Check your connection and try again."],
    [[null], "Some changes could not be saved yet. Check your connection and try again."],
    [["conflict", "conflict"], "Some changes conflict with a newer version."],
  ])("reasons %j read %j", (reasons, text) => {
    expect(unsavedMessage(reasons)).toBe(text);
  });
});

describe("flushUnsavedWork", () => {
  it("saves sources one after another and waits by polling until nothing is unsaved", async () => {
    const order: string[] = [];
    let dirty = true;
    register({ isUnsaved: () => dirty, flush: () => { order.push("a"); setTimeout(() => (dirty = false), 1000); } });
    register({ isUnsaved: () => false, flush: () => { order.push("b"); return Promise.reject(new Error("x")); } });
    const result = flushUnsavedWork();
    await vi.advanceTimersByTimeAsync(1200);
    await expect(result).resolves.toBe(true);
    expect(order).toEqual(["a", "b"]);
  });

  it("gives up after its limit, even while a flush never settles", async () => {
    register({ isUnsaved: () => true, flush: () => new Promise(() => {}) });
    let done: boolean | undefined;
    void flushUnsavedWork().then((r) => (done = r));
    await vi.advanceTimersByTimeAsync(9_900);
    expect(done).toBeUndefined();
    await vi.advanceTimersByTimeAsync(300);
    expect(done).toBe(false);
  });
});

describe("confirmLeave", () => {
  it("answers at once when nothing is unsaved", async () => {
    const bridge = installFakeBridge();
    await expect(confirmLeave("quit")).resolves.toBe(true);
    expect(bridge.calls("plugin:dialog|message")).toEqual([]);
  });

  it.each([
    ["quit", "Quit anyway"],
    ["restart", "Restart anyway"],
    ["signOut", "Sign out anyway"],
    ["reload", "Reload anyway"],
  ] as const)("asks with the label of %s after the 10 s limit", async (action, label) => {
    const bridge = installFakeBridge({ "plugin:dialog|message": () => false });
    register({ isUnsaved: () => true, reason: () => "export" });
    const answer = confirmLeave(action);
    await vi.advanceTimersByTimeAsync(10_200);
    await expect(answer).resolves.toBe(false);
    expect(bridge.calls("plugin:dialog|message")).toEqual([
      {
        message: "An export is still running.",
        title: "Unsaved changes",
        kind: "warning",
        buttons: "OkCancel",
        okLabel: label,
        cancelLabel: "Keep working",
      },
    ]);
  });
});

describe("useUnsavedWork", () => {
  function Editor({ dirty, flush }: { dirty: boolean; flush: () => void }) {
    useUnsavedWork(() => dirty, flush, { flushOnUnmount: true });
    return null;
  }

  it("follows the view's latest state and saves once when it goes away unsaved", () => {
    const flush = vi.fn();
    const view = render(<Editor dirty={false} flush={flush} />);
    expect(hasUnsavedWork()).toBe(false);
    view.rerender(<Editor dirty={true} flush={flush} />);
    expect(hasUnsavedWork()).toBe(true);
    view.unmount();
    expect(flush).toHaveBeenCalledTimes(1);
    expect(hasUnsavedWork()).toBe(false);
  });
});
