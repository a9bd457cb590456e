import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as Sentry from "@sentry/browser";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerUnsavedSource } from "../shared/ui/unsavedWork";
import { createUiStore } from "../store/uiStore";
import { CRASH_HINT, CRASH_TITLE, CrashScreenBoundary } from "./CrashScreen";
import { startCrashReporting, SUPPORT_EMAIL } from "./crashReporting";

function Broken(): never {
  throw new Error("render failed in /Users/owner/app");
}

describe("crash screen", () => {
  const sent: { tags?: Record<string, string>; exception: { values: { value: string }[] } }[] = [];
  let stop = () => {};
  let consoleError: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    const transport = (options: Parameters<typeof Sentry.createTransport>[0]) =>
      Sentry.createTransport(options, async (request) => {
        const lines = String(request.body).split("\n");
        if (lines[1] && JSON.parse(lines[1]).type === "event") sent.push(JSON.parse(lines[2]!));
        return { statusCode: 200 };
      });
    stop = startCrashReporting(createUiStore(null), {
      dsn: "https://abc@o1.ingest.sentry.io/42",
      backendUrl: "",
      productionDeployment: "talvoy-app",
      transport,
    });
  });

  afterEach(async () => {
    cleanup();
    stop();
    await Sentry.close();
    sent.splice(0);
    consoleError.mockRestore();
    vi.unstubAllGlobals();
  });

  it("replaces the interface, logs and reports the failure once under the boundary name app", async () => {
    render(
      <CrashScreenBoundary>
        <p>interface</p>
        <Broken />
      </CrashScreenBoundary>,
    );
    expect(screen.queryByText("interface")).toBeNull();
    expect(screen.getByRole("heading", { name: new RegExp(CRASH_TITLE) })).toBeTruthy();
    expect(screen.getByRole("img", { name: CRASH_HINT })).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith("Talvoy crashed", expect.any(Error));

    await Sentry.flush(2000);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.tags).toEqual({ boundary: "app" });
    expect(sent[0]!.exception.values[0]!.value).toBe("render failed in ~/app");
  });

  it("reloads through the unsaved-work guard and opens the support address", async () => {
    const reload = vi.fn();
    vi.stubGlobal("location", { ...window.location, reload });
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    render(
      <CrashScreenBoundary>
        <Broken />
      </CrashScreenBoundary>,
    );

    await userEvent.click(screen.getByRole("button", { name: "Contact support" }));
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith(`mailto:${SUPPORT_EMAIL}`, "_blank", "noopener,noreferrer"));

    let unsaved = true;
    const flush = vi.fn(() => {
      unsaved = false;
    });
    const release = registerUnsavedSource({ isUnsaved: () => unsaved, flush });
    await userEvent.click(screen.getByRole("button", { name: "Reload" }));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(flush).toHaveBeenCalled();  // pending work was saved before leaving
    release();
    // The screen stays: the boundary never retries by itself.
    expect(screen.getByRole("alert")).toBeTruthy();
    open.mockRestore();
  });
});
