// Global set-up of the browser tests: builds the pages they open (the interface, the component
// gallery, the test pages) once into a throw-away folder and serves that one bundle from
// one static server on a loopback port for every test file of the run.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build, preview } from "vite";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    /** The address of the static server of the built pages, e.g. http://127.0.0.1:40123. */
    browserPagesAddress: string;
  }
}

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const outDir = mkdtempSync(join(tmpdir(), "talvoy-browser-pages-"));
  const configFile = join(webDir, "vite.config.ts");
  await build({
    root: webDir,
    configFile,
    logLevel: "error",
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: {
        input: {
          index: join(webDir, "index.html"),
          gallery: join(webDir, "gallery.html"),
          signIn: join(webDir, "tests/pages/sign-in.html"),
          creative: join(webDir, "tests/pages/creative.html"),
          marketing: join(webDir, "tests/pages/marketing.html"),
          project: join(webDir, "tests/pages/project.html"),
          designer: join(webDir, "tests/pages/designer.html"),
          video: join(webDir, "tests/pages/video.html"),
          studio3d: join(webDir, "tests/pages/studio3d.html"),
          sitePreview: join(webDir, "tests/pages/site-preview.html"),
          pagesSection: join(webDir, "tests/pages/pages-section.html"),
          app: join(webDir, "tests/pages/app.html"),
        },
      },
    },
  });
  const server = await preview({
    root: webDir,
    configFile,
    logLevel: "error",
    build: { outDir },
    preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
  });
  const info = server.httpServer.address();
  if (!info || typeof info === "string") throw new Error("The pages' server has no address");
  project.provide("browserPagesAddress", `http://127.0.0.1:${info.port}`);
  return async () => {
    await server.close();
    rmSync(outDir, { recursive: true, force: true });
  };
}
