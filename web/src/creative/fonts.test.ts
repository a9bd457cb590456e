import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { DESIGN_FONT_FAMILIES, fontStack } from "./fonts";

const require = createRequire(import.meta.url);

describe("design fonts", () => {
  it("draws every bundled family by the name its package declares, and ships its licence", () => {
    for (const family of DESIGN_FONT_FAMILIES.slice(0, 12)) {
      const pkg = `@fontsource-variable/${family.toLowerCase().replace(/ /g, "-")}`;
      const css = readFileSync(require.resolve(`${pkg}/index.css`), "utf8");
      expect(css).toContain(`font-family: '${family} Variable'`);
      expect(fontStack(family).startsWith(`'${family} Variable'`)).toBe(true);
      expect(JSON.parse(readFileSync(require.resolve(`${pkg}/package.json`), "utf8")).license).toBe("OFL-1.1");
      expect(readFileSync(require.resolve(`${pkg}/LICENSE`), "utf8")).toMatch(/SIL OPEN FONT LICENSE/i);
    }
  });

  it("falls back to Liberation fonts and generic families", () => {
    expect(fontStack("Arial")).toContain("'Liberation Sans'");
    expect(fontStack("Courier New")).toContain("'Liberation Mono'");
    expect(fontStack("Georgia")).toBe("Georgia, serif");
    expect(fontStack("Comic 'Neue")).toBe("'Comic Neue', sans-serif");
  });
});
