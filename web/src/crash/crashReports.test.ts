import { afterEach, describe, expect, it, vi } from "vitest";
import { BOUNDARY_ERROR_EVENT, connectCrashReporter, reportCrash, startCrashReportingAfter } from "./crashReports";

/** A reporter whose start connects `sink`, as the reporting library's module does. */
const reporter = (sink: (error: unknown, boundary?: string) => void) => async () => ({
  startCrashReporting: () => connectCrashReporter(sink),
});

const announce = (error: Error, boundary: string) =>
  window.dispatchEvent(new CustomEvent(BOUNDARY_ERROR_EVENT, { detail: { error, boundary } }));

describe("crash reports before the reporter has loaded", () => {
  afterEach(() => connectCrashReporter(null));

  it("keeps what fails until the reporter starts, then hands it over and stops listening", async () => {
    const sink = vi.fn();
    let painted!: () => void;
    const started = startCrashReportingAfter(new Promise<void>((r) => (painted = r)), reporter(sink));
    reportCrash(new Error("app failed"), "app");
    announce(new Error("section failed"), "section");
    window.dispatchEvent(new ErrorEvent("error", { error: new Error("uncaught") }));
    expect(sink).not.toHaveBeenCalled();
    painted();
    await started;
    expect(sink.mock.calls).toEqual([
      [new Error("app failed"), "app"],
      [new Error("section failed"), "section"],
      [new Error("uncaught"), undefined],
    ]);
    announce(new Error("later"), "section");
    reportCrash(new Error("direct"), "app");
    expect(sink.mock.calls.slice(3)).toEqual([[new Error("direct"), "app"]]);
  });

  it.each([
    ["cannot start (no address)", async () => ({ startCrashReporting: () => {} })],
    ["fails to load", () => Promise.reject(new Error("chunk missing"))],
  ])("drops what waited when the reporter %s", async (_name, load) => {
    const started = startCrashReportingAfter(Promise.resolve(), load);
    reportCrash(new Error("waiting"));
    await started;
    const sink = vi.fn();
    connectCrashReporter(sink);
    expect(sink).not.toHaveBeenCalled();
  });

  it("reports nothing and keeps nothing when nobody started a reporter", () => {
    reportCrash(new Error("unwatched"));
    const sink = vi.fn();
    connectCrashReporter(sink);
    expect(sink).not.toHaveBeenCalled();
  });
});
