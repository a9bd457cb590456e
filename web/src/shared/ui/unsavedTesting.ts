// Fixture of the tests of unsaved work: fake timers in each test and, after it, the rendered views,
// the sources it registered and the fake bridge taken away again.
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { registerUnsavedSource, type UnsavedSource } from "./unsavedWork";

/** Sets the fixture up for the file's tests; answers `register`, which adds a source until the test ends. */
export function unsavedWorkFixture(): (source: UnsavedSource) => void {
  const cleanups: (() => void)[] = [];
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    cleanups.splice(0).forEach((c) => c());
    vi.useRealTimers();
    delete window.__TALVOY_BRIDGE__;
  });
  return (source) => void cleanups.push(registerUnsavedSource(source));
}
