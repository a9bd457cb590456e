// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { checkLayers } from "./checkLayers.mjs";

const web = join(__dirname, "..");
const trees: string[] = [];

/** A source folder of a few files (path below src → text), as small as each rule needs. */
function tree(files: Record<string, string>): string {
  const project = mkdtempSync(join(tmpdir(), "talvoy-layers-"));
  trees.push(project);
  const src = join(project, "src");
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(src, path)), { recursive: true });
    writeFileSync(join(src, path), text);
  }
  return src;
}

/** Runs the check as the lint step does; its exit status and what it says. */
function runCheck(src?: string): { code: number; output: string } {
  try {
    execFileSync(process.execPath, [join(web, "scripts", "checkLayers.mjs"), ...(src ? [src] : [])], { stdio: "pipe" });
    return { code: 0, output: "" };
  } catch (error) {
    const failed = error as { status: number; stderr: Buffer };
    return { code: failed.status, output: failed.stderr.toString() };
  }
}

afterEach(() => {
  for (const dir of trees.splice(0)) rmSync(dir, { recursive: true, force: true });
});

describe("the layering check of the lint step", () => {
  it("passes on the sources as they are and fails, naming the import, on a tree that breaks a rule", () => {
    expect(runCheck()).toEqual({ code: 0, output: "" });
    const broken = runCheck(tree({ "kit/Button.tsx": 'import "../frame/AppRoot";\n' }));
    expect(broken.code).toBe(1);
    expect(broken.output).toContain("layers: kit/Button.tsx imports frame/AppRoot: frame (frame) is above kit (kit and global store)");
  });

  it("passes what the layers allow: imports downwards, public modules, text reads and a module's own folder", () => {
    const src = tree({
      "frame/AppRoot.tsx": 'import "../pages/public";\nimport "../kit/Button";\nconst views = import.meta.glob("../*/public.ts");\n',
      "pages/public.ts": 'export * from "../stores/public";\nconst parts = import.meta.glob(["./*.tsx", "!./*.test.tsx"]);\n',
      "stores/public.ts": "export {};\n",
      "kit/Button.tsx": 'const worker = new Worker(new URL("./buttonWorker.ts", import.meta.url));\nconst elsewhere = new URL("../frame/AppRoot.tsx", document.baseURI);\n',
      "backend/wordsTest.test.ts": 'const sources = import.meta.glob(["../**/*.{ts,tsx}"], { query: "?raw", eager: true });\nimport text from "../frame/AppRoot.tsx?raw";\n',
    });
    expect(checkLayers(src)).toEqual([]);
  });

  it.each<{ name: string; files: Record<string, string>; message: string }>([
    {
      name: "a folder importing one above it",
      files: { "kit/Button.tsx": 'import "../frame/AppRoot";\n' },
      message: "kit/Button.tsx imports frame/AppRoot: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "a client importing a section",
      files: { "backend/demoBackend.ts": 'import "../creative/public";\n' },
      message: "backend/demoBackend.ts imports creative/public: creative (sections) is above backend",
    },
    {
      name: "a section importing a sibling outside its public modules",
      files: { "pages/CompanyInfo.tsx": 'import "../stores/ListingLayout";\n' },
      message: "pages/CompanyInfo.tsx imports stores/ListingLayout: a section reaches another only through its public modules",
    },
    {
      name: "two sections importing each other's public modules",
      files: { "creatives/public.ts": 'import "../creative/public";\n', "creative/public.ts": 'import "../creatives/public";\n' },
      message: "the folders import each other in a circle",
    },
    {
      name: "a test importing a folder above its own",
      files: { "shared/ui/unsavedWork.test.tsx": 'import "../../frame/QuitListener";\n' },
      message: "shared/ui/unsavedWork.test.tsx imports frame/QuitListener: frame (frame) is above shared (shared layer)",
    },
    {
      name: "a test replacing a sibling section's module",
      files: { "mcp/service/designTools.test.ts": 'vi.mock("../../creative/frames");\n' },
      message: "mcp/service/designTools.test.ts imports creative/frames: a section reaches another only through its public modules",
    },
    {
      name: "a test fixture kept in a section and used below it",
      files: { "stores/listingFixture.ts": "export const listing = 1;\n", "shared/stores/listingRules.test.ts": 'import "../../stores/listingFixture";\n' },
      message: "shared/stores/listingRules.test.ts imports stores/listingFixture: stores (sections) is above shared (shared layer)",
    },
    {
      name: "a folder placed in no layer",
      files: { "widgets/Widget.tsx": "export const Widget = 1;\n" },
      message: "widgets belongs to no layer",
    },
    {
      name: "a test placed beside the entry in no layer",
      files: { "everything.test.ts": 'import "./frame/AppRoot";\n' },
      message: "everything.test.ts belongs to no layer",
    },
    {
      name: "a dynamic import with a comment before its specifier",
      files: { "kit/Button.tsx": 'void import(/* @vite-ignore */ "../backend/client");\n' },
      message: "kit/Button.tsx imports backend/client: backend (clients and shared records) is above kit (kit and global store)",
    },
    {
      name: "a template-literal specifier",
      files: { "kit/Button.tsx": "const part = 'client';\nvoid import(`../backend/${part}`);\n" },
      message: "kit/Button.tsx imports backend: backend (clients and shared records) is above kit (kit and global store)",
    },
    {
      name: "a type-only import split over lines",
      files: { "kit/Button.tsx": 'import type {\n  Edit,\n} from\n  "../frame/AppRoot";\n' },
      message: "kit/Button.tsx imports frame/AppRoot: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "an import.meta.glob of a folder above",
      files: { "kit/views.ts": 'export const views = import.meta.glob("../frame/*.tsx");\n' },
      message: "kit/views.ts imports frame/*.tsx: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "an import.meta.glob of patterns from the project's root",
      files: { "kit/views.ts": 'export const views = import.meta.glob<{ default: unknown }>(["/src/frame/*.tsx", "!/src/frame/*.test.tsx"], { eager: true });\n' },
      message: "kit/views.ts imports frame/*.tsx: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "an import.meta.glob from a base folder above",
      files: { "kit/views.ts": 'export const views = import.meta.glob("./*.tsx", { base: "../frame" });\n' },
      message: "kit/views.ts imports frame/*.tsx: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "an import.meta.glob whose folder is a pattern, by the folders its files lie in",
      files: { "backend/sections.ts": 'export const all = import.meta.glob("../*/public.ts");\n', "creative/public.ts": "export {};\n" },
      message: "backend/sections.ts imports */public.ts (creative/public.ts): creative (sections) is above backend",
    },
    {
      name: "an import.meta.glob of a sibling section's inner modules",
      files: { "pages/listings.ts": 'export const parts = import.meta.glob("../stores/*.tsx");\n' },
      message: "pages/listings.ts imports stores/*.tsx: a section reaches another only through its public modules",
    },
    {
      name: "a worker's script in a folder above",
      files: { "kit/layout.ts": 'export const worker = new Worker(new URL("../frame/AppLayout.tsx", import.meta.url), { type: "module" });\n' },
      message: "kit/layout.ts imports frame/AppLayout.tsx: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "an asset in a folder above, named by a template",
      files: { "kit/icon.ts": "export const icon = (name: string) => new URL(`../frame/icons/${name}.svg`, import.meta.url).href;\n" },
      message: "kit/icon.ts imports frame/icons: frame (frame) is above kit (kit and global store)",
    },
  ])("fails on $name", ({ files, message }) => {
    expect(checkLayers(tree(files)).join("\n")).toContain(message);
  });
});
