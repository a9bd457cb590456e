// @vitest-environment node
import { execFileSync } from "node:child_process";
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";

const web = join(__dirname, "..");
const copies: string[] = [];

/** Runs the check as the lint step does, on a copy of the sources changed by `edit`. */
function checkCopy(edit: (src: string) => void): { code: number; output: string } {
  const dir = mkdtempSync(join(tmpdir(), "talvoy-layers-"));
  copies.push(dir);
  const src = join(dir, "src");
  cpSync(join(web, "src"), src, { recursive: true });
  edit(src);
  try {
    execFileSync(process.execPath, [join(web, "scripts", "checkLayers.mjs"), src], { stdio: "pipe" });
    return { code: 0, output: "" };
  } catch (error) {
    const failed = error as { status: number; stderr: Buffer };
    return { code: failed.status, output: failed.stderr.toString() };
  }
}

afterEach(() => {
  for (const dir of copies.splice(0)) rmSync(dir, { recursive: true, force: true });
});

describe("the layering check of the lint step", () => {
  it("passes on the sources as they are", () => {
    expect(checkCopy(() => {})).toEqual({ code: 0, output: "" });
  });

  it.each([
    {
      name: "a folder importing one above it",
      edit: (src: string) => appendFileSync(join(src, "kit", "Button.tsx"), '\nimport "../frame/AppRoot";\n'),
      message: "kit/Button.tsx imports frame/AppRoot: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "a client importing a section",
      edit: (src: string) => appendFileSync(join(src, "backend", "demoBackend.ts"), '\nimport "../creative/public";\n'),
      message: "backend/demoBackend.ts imports creative/public: creative (sections) is above backend",
    },
    {
      name: "a section importing a sibling outside its public modules",
      edit: (src: string) => appendFileSync(join(src, "pages", "CompanyInfo.tsx"), '\nimport "../stores/ListingLayout";\n'),
      message: "pages/CompanyInfo.tsx imports stores/ListingLayout: a section reaches another only through its public modules",
    },
    {
      name: "two sections importing each other's public modules",
      edit: (src: string) => appendFileSync(join(src, "creatives", "public.ts"), '\nimport "../creative/public";\n'),
      message: "the folders import each other in a circle",
    },
    {
      name: "a test importing a folder above its own",
      edit: (src: string) => appendFileSync(join(src, "shared", "ui", "unsavedWork.test.tsx"), '\nimport "../../frame/QuitListener";\n'),
      message: "shared/ui/unsavedWork.test.tsx imports frame/QuitListener: frame (frame) is above shared (shared layer)",
    },
    {
      name: "a test replacing a sibling section's module",
      edit: (src: string) => appendFileSync(join(src, "mcp", "service", "designTools.test.ts"), '\nvi.mock("../../creative/frames");\n'),
      message: "mcp/service/designTools.test.ts imports creative/frames: a section reaches another only through its public modules",
    },
    {
      name: "a test fixture kept in a section and used below it",
      edit: (src: string) => {
        writeFileSync(join(src, "stores", "listingFixture.ts"), "export const listing = 1;\n");
        appendFileSync(join(src, "shared", "stores", "listingRules.test.ts"), '\nimport "../../stores/listingFixture";\n');
      },
      message: "shared/stores/listingRules.test.ts imports stores/listingFixture: stores (sections) is above shared (shared layer)",
    },
    {
      name: "a folder placed in no layer",
      edit: (src: string) => {
        mkdirSync(join(src, "widgets"));
        writeFileSync(join(src, "widgets", "Widget.tsx"), "export const Widget = 1;\n");
      },
      message: "widgets belongs to no layer",
    },
    {
      name: "a dynamic import with a comment before its specifier",
      edit: (src: string) => appendFileSync(join(src, "kit", "Button.tsx"), '\nvoid import(/* @vite-ignore */ "../backend/client");\n'),
      message: "kit/Button.tsx imports backend/client: backend (clients and shared records) is above kit (kit and global store)",
    },
    {
      name: "a template-literal specifier",
      edit: (src: string) => appendFileSync(join(src, "kit", "Button.tsx"), "\nconst part = 'client';\nvoid import(`../backend/${part}`);\n"),
      message: "kit/Button.tsx imports backend: backend (clients and shared records) is above kit (kit and global store)",
    },
    {
      name: "a type-only import split over lines",
      edit: (src: string) => appendFileSync(join(src, "kit", "Button.tsx"), '\nimport type {\n  Edit,\n} from\n  "../frame/AppRoot";\n'),
      message: "kit/Button.tsx imports frame/AppRoot: frame (frame) is above kit (kit and global store)",
    },
    {
      name: "a test placed beside the entry in no layer",
      edit: (src: string) => writeFileSync(join(src, "everything.test.ts"), 'import "./frame/AppRoot";\n'),
      message: "everything.test.ts belongs to no layer",
    },
  ])("fails on $name", ({ edit, message }) => {
    const result = checkCopy(edit);
    expect(result.code).toBe(1);
    expect(result.output).toContain(message);
  });
});
