// The studio's text fonts, made at build time from Debian's Inter (fonts-inter-variable,
// OFL-1.1): the variable font as it is, static instances through fontTools' instancer, and the
// typeface JSON that three's FontLoader reads for extruded letters.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import opentype from "opentype.js";

export const INTER_VARIABLE = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
export const INTER_LICENCE = "/usr/share/doc/fonts-inter-variable/copyright";

/** A static instance of the variable font at a weight, upright. */
export function interInstance(weight: number): Uint8Array {
  const folder = mkdtempSync(join(tmpdir(), "talvoy-fonts-"));
  try {
    const out = join(folder, `Inter-${weight}.ttf`);
    // A fixed date keeps the font's head table, and so every build, byte-identical.
    execFileSync("fonttools", ["varLib.instancer", INTER_VARIABLE, `wght=${weight}`, "slnt=0", "-q", "-o", out], {
      env: { ...process.env, SOURCE_DATE_EPOCH: "1700000000" },
      stdio: ["ignore", "ignore", "inherit"],
    });
    return new Uint8Array(readFileSync(out));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const round = (n: number) => Math.round(n);

/** Converts a TrueType font to the typeface JSON form (glyph outlines as "m l q b" commands). */
export function typefaceJson(bytes: Uint8Array): string {
  const font = opentype.parse(bytes.slice().buffer as ArrayBuffer);
  const scale = 100000 / ((font.unitsPerEm || 2048) * 72);
  const glyphs: Record<string, { ha: number; x_min: number; x_max: number; o: string }> = {};
  const codes = Object.keys(font.tables.cmap.glyphIndexMap)
    .map(Number)
    .sort((a, b) => a - b);
  for (const code of codes) {
    const glyph = font.glyphs.get(font.tables.cmap.glyphIndexMap[code]!);
    if (!glyph) continue;
    const commands = glyph.path.commands.map((c) => {
      switch (c.type) {
        case "M":
          return `m ${round(c.x * scale)} ${round(c.y * scale)}`;
        case "L":
          return `l ${round(c.x * scale)} ${round(c.y * scale)}`;
        case "Q":
          return `q ${round(c.x * scale)} ${round(c.y * scale)} ${round(c.x1 * scale)} ${round(c.y1 * scale)}`;
        case "C":
          return `b ${round(c.x * scale)} ${round(c.y * scale)} ${round(c.x1 * scale)} ${round(c.y1 * scale)} ${round(c.x2 * scale)} ${round(c.y2 * scale)}`;
        default:
          return "";
      }
    });
    const box = glyph.getBoundingBox();
    glyphs[String.fromCodePoint(code)] = {
      ha: round((glyph.advanceWidth ?? 0) * scale),
      x_min: round(box.x1 * scale),
      x_max: round(box.x2 * scale),
      o: commands.filter(Boolean).join(" "),
    };
  }
  const head = font.tables.head as { xMin: number; xMax: number; yMin: number; yMax: number };
  const post = font.tables.post as { underlinePosition: number; underlineThickness: number };
  return JSON.stringify({
    glyphs,
    familyName: font.getEnglishName("fontFamily"),
    ascender: round(font.ascender * scale),
    descender: round(font.descender * scale),
    underlinePosition: round(post.underlinePosition * scale),
    underlineThickness: round(post.underlineThickness * scale),
    boundingBox: { yMin: round(head.yMin * scale), xMin: round(head.xMin * scale), yMax: round(head.yMax * scale), xMax: round(head.xMax * scale) },
    resolution: 1000,
    original_font_information: { format: 0, fontFamily: font.getEnglishName("fontFamily"), fontSubfamily: font.getEnglishName("fontSubfamily") },
    cssFontWeight: "normal",
    cssFontStyle: "normal",
  });
}

/** The four font files and the licence, by file name. */
export function buildStudioFonts(): Map<string, Uint8Array> {
  const bold = interInstance(700);
  const regular = interInstance(400);
  const text = (s: string) => new TextEncoder().encode(s);
  return new Map([
    ["InterVariable.ttf", new Uint8Array(readFileSync(INTER_VARIABLE))],
    ["InterBold.ttf", bold],
    ["InterBold.typeface.json", text(typefaceJson(bold))],
    ["InterRegular.typeface.json", text(typefaceJson(regular))],
    ["Inter-LICENSE.txt", new Uint8Array(readFileSync(INTER_LICENCE))],
  ]);
}
