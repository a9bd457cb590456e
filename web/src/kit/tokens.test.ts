import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { hexToRgb } from "./color";

// The browser tests' accessibility check measures text; field borders and dots are not text, so
// their contrast is checked here against the colours they sit on.
const kitCss = readFileSync(join(__dirname, "kit.css"), "utf8");
const frameCss = readFileSync(join(__dirname, "..", "frame", "frame.css"), "utf8");

function token(name: string): string {
  const found = new RegExp(`--${name}:\\s*(#[0-9a-f]{6})`, "i").exec(kitCss);
  if (!found) throw new Error(`no token --${name}`);
  return found[1]!;
}

function luminance(hex: string): number {
  const { r, g, b } = hexToRgb(hex)!;
  const linear = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

const WHITE = "#ffffff";
const PAGE = /^\s*background: (#[0-9a-f]{6});/im.exec(frameCss.slice(frameCss.indexOf(":root")))![1]!;
const SLATE_DOT = /\.tv-dot-slate \{ background: (#[0-9a-f]{6}); \}/.exec(kitCss)![1]!;

describe("colour tokens", () => {
  it.each([
    ["field borders on white", token("field-border"), WHITE, 3],
    ["field borders on the page", token("field-border"), PAGE, 3],
    ["the grey status dot on white", SLATE_DOT, WHITE, 3],
    ["amber text on white", token("amber"), WHITE, 4.5],
    ["muted text on white", token("muted"), WHITE, 4.5],
  ])("%s: at least the required ratio", (_what, colour, background, least) => {
    expect(contrast(colour, background)).toBeGreaterThanOrEqual(least);
  });
});
