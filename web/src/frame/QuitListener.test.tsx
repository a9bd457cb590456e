import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { unsavedWorkFixture } from "../shared/ui/unsavedTesting";
import { installFakeBridge } from "../testing/fakeBridge";
import { QuitListener } from "./QuitListener";

const register = unsavedWorkFixture();

describe("QuitListener", () => {
  async function mount(answers: Parameters<typeof installFakeBridge>[0] = {}) {
    const bridge = installFakeBridge(answers);
    const view = render(<QuitListener />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    return { bridge, view };
  }
  const fire = async (bridge: ReturnType<typeof installFakeBridge>, event: string, ms = 0) => {
    await act(async () => {
      bridge.emit(event);
      await vi.advanceTimersByTimeAsync(ms);
    });
  };

  it("exits at once with code 0 when nothing is unsaved, for a quit request and a close request alike", async () => {
    const { bridge } = await mount();
    expect(bridge.listening("talvoy://close-requested")[0]?.target).toEqual({ kind: "AnyLabel", label: "main" });
    await fire(bridge, "talvoy://close-requested");
    expect(bridge.calls("quit_ack")).toHaveLength(1);
    expect(bridge.calls("plugin:process|exit")).toEqual([{ code: 0 }]);
    expect(bridge.calls("plugin:dialog|message")).toEqual([]);
  });

  it("acknowledges every request but opens one dialog; keeping work lets the next request ask again", async () => {
    let answer!: (v: boolean) => void;
    const { bridge } = await mount({ "plugin:dialog|message": () => new Promise((r) => (answer = r)) });
    register({ isUnsaved: () => true });
    await fire(bridge, "quit-requested", 10_200);
    await fire(bridge, "quit-requested");
    expect(bridge.calls("quit_ack")).toHaveLength(2);
    expect(bridge.calls("plugin:dialog|message")).toHaveLength(1);
    await act(async () => answer(false));
    expect(bridge.calls("plugin:process|exit")).toEqual([]);
    await fire(bridge, "quit-requested", 10_200);
    expect(bridge.calls("plugin:dialog|message")).toHaveLength(2);
  });

  it("waits for work that saves within the limit and then exits without asking", async () => {
    let dirty = true;
    const { bridge } = await mount();
    register({ isUnsaved: () => dirty, flush: () => void setTimeout(() => (dirty = false), 4000) });
    await fire(bridge, "quit-requested", 3000);
    expect(bridge.calls("plugin:process|exit")).toEqual([]);
    await fire(bridge, "quit-requested", 1200);
    expect(bridge.calls("plugin:process|exit")).toEqual([{ code: 0 }]);
    expect(bridge.calls("plugin:dialog|message")).toEqual([]);
  });

  it("handles a later request again when exiting failed", async () => {
    let fail = true;
    const { bridge } = await mount({
      "plugin:process|exit": () => {
        if (fail) throw "exit refused";
        return null;
      },
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await fire(bridge, "quit-requested");
    fail = false;
    await fire(bridge, "quit-requested");
    expect(bridge.calls("plugin:process|exit")).toHaveLength(2);
  });

  it("stops listening when unmounted", async () => {
    const { bridge, view } = await mount();
    view.unmount();
    expect(bridge.listening("quit-requested")).toEqual([]);
    expect(bridge.listening("talvoy://close-requested")).toEqual([]);
  });
});
