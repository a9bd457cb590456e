import { describe, expect, it } from "vitest";
import { packageFolder } from "./bundledPackages";

describe("packageFolder", () => {
  it.each([
    ["/w/web/node_modules/react/cjs/react.production.js", "/w/web/node_modules/react"],
    ["/w/web/node_modules/@sentry/core/build/esm/index.js", "/w/web/node_modules/@sentry/core"],
    ["\0/w/web/node_modules/fabric/dist/index.mjs?commonjs-proxy", "/w/web/node_modules/fabric"],
    ["/w/web/node_modules/a/node_modules/b/index.js", "/w/web/node_modules/a/node_modules/b"],
    ["/w/web/src/main.tsx", null],
    ["\0vite/preload-helper.js", null],
  ])("%s", (id, folder) => {
    expect(packageFolder(id)).toBe(folder);
  });
});
