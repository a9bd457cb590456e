import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { scaled } from "./tests/timeScale";

const seconds = (n: number) => scaled(n * 1000);

export default defineConfig({
  plugins: [react()],
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          environment: "jsdom",
          include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts"],
          benchmark: { include: [] },
          setupFiles: ["./src/test-setup.ts"],
          // A deadline, not a speed check: a loaded machine may take seconds to render a page.
          testTimeout: seconds(30),
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          environment: "node",
          include: ["tests/**/*.browser.test.ts"],
          benchmark: { include: ["tests/**/*.bench.ts"] },
          // One build of the pages, served once for every file of the run.
          globalSetup: ["./tests/browserServer.ts"],
          // Each file drives its own Chromium: a few at a time, after the unit tests, keep a
          // page's timing its own.
          maxWorkers: 4,
          sequence: { groupOrder: 1 },
          // A polled expectation waits as long as a loaded machine needs, not one second.
          expect: { poll: { timeout: seconds(30) } },
          testTimeout: seconds(180),
          hookTimeout: seconds(180),
        },
      },
      // Benchmarks in Chromium run only when asked for: TALVOY_BENCH=1 npx vitest run --project bench
      ...(process.env.TALVOY_BENCH
        ? [
            {
              extends: true as const,
              test: {
                name: "bench",
                environment: "node",
                include: ["tests/**/*.bench.browser.ts"],
                globalSetup: ["./tests/browserServer.ts"],
                testTimeout: seconds(600),
                hookTimeout: seconds(180),
              },
            },
          ]
        : []),
    ],
  },
});
