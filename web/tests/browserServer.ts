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

const PAGES = {
  index: "index.html",
  gallery: "gallery.html",
  signIn: "tests/pages/sign-in.html",
  creative: "tests/pages/creative.html",
  marketing: "tests/pages/marketing.html",
  project: "tests/pages/project.html",
  designer: "tests/pages/designer.html",
  video: "tests/pages/video.html",
  studio3d: "tests/pages/studio3d.html",
  sitePreview: "tests/pages/site-preview.html",
  pagesSection: "tests/pages/pages-section.html",
  app: "tests/pages/app.html",
  updateNotice: "tests/pages/update-notice.html",
};

async function buildPages(outDir: string, configFile: string) {
  await build({
    root: webDir,
    configFile,
    logLevel: "error",
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: { input: Object.fromEntries(Object.entries(PAGES).map(([name, page]) => [name, join(webDir, page)])) },
    },
  });
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const outDir = mkdtempSync(join(tmpdir(), "talvoy-browser-pages-"));
  const configFile = join(webDir, "vite.config.ts");
  // The benchmarks time the build the product ships (React's production build); the tests keep
  // its development checks. Vite and its React plugin choose by NODE_ENV, which Vitest sets to "test".
  const testEnv = process.env.NODE_ENV;
  if (project.name === "bench") process.env.NODE_ENV = "production";
  try {
    await buildPages(outDir, configFile);
  } finally {
    process.env.NODE_ENV = testEnv;
  }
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
