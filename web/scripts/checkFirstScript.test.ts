// @vitest-environment node
import { execFileSync } from "node:child_process";
import { appendFileSync, cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { checkFirstScript } from "./checkFirstScript.mjs";

const web = join(__dirname, "..");
const copies: string[] = [];

/** A copy of the sources with `line` added to `file`. */
function copyWith(file: string, line: string): string {
  const src = join(mkdtempSync(join(tmpdir(), "talvoy-first-script-")), "src");
  copies.push(src);
  cpSync(join(web, "src"), src, { recursive: true });
  appendFileSync(join(src, file), `\n${line}\n`);
  return src;
}

afterEach(() => {
  for (const dir of copies.splice(0)) rmSync(join(dir, ".."), { recursive: true, force: true });
});

describe("the first-script check of the lint step", () => {
  it("passes on the sources as they are", () => {
    expect(() => execFileSync(process.execPath, [join(web, "scripts", "checkFirstScript.mjs")], { stdio: "pipe" })).not.toThrow();
  });

  it("names the chain through which a later package reaches the first script", () => {
    const src = copyWith("frame/afterFirstPaint.ts", 'import { z } from "zod";\nexport const anything = z.string();');
    expect(checkFirstScript(src)).toEqual([
      expect.objectContaining({ pkg: "zod", chain: ["main.tsx", "frame/afterFirstPaint.ts", "zod"] }),
    ]);
  });

  it("keeps the design fonts out of the first style sheet and lets the interface's font in", () => {
    const src = copyWith("frame/afterFirstPaint.ts", 'import "@fontsource-variable/inter";\nimport "@fontsource-variable/lora";');
    expect(checkFirstScript(src)).toEqual([
      expect.objectContaining({ pkg: "@fontsource-variable/lora", chain: ["main.tsx", "frame/afterFirstPaint.ts", "@fontsource-variable/lora"] }),
    ]);
  });

  it.each([
    ["a loaded-later import", 'export const later = () => import("convex/react");'],
    ["a type-only import", 'import type { BrowserOptions } from "@sentry/browser";\nexport type Options = BrowserOptions;'],
    ["a module the first script does not reach", 'import "@sentry/browser";', "mcp/service/service.ts"],
  ])("lets %s pass", (_name, line, file = "frame/afterFirstPaint.ts") => {
    expect(checkFirstScript(copyWith(file, line))).toEqual([]);
  });
});
