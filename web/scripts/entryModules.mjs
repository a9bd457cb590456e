#!/usr/bin/env node
// What the page's first script is made of: the bytes of the built entry script that its source
// map gives to each package or source folder, largest first. Build with source maps first:
//   npx vite build --sourcemap && node scripts/entryModules.mjs [dist] [--files]
import { readFileSync } from "node:fs";
import { join } from "node:path";

const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/** The numbers of one segment of a source map's mappings. */
function decodeSegment(text) {
  const values = [];
  let value = 0;
  let shift = 0;
  for (const char of text) {
    const digit = BASE64.indexOf(char);
    value += (digit & 31) << shift;
    if (digit & 32) {
      shift += 5;
    } else {
      values.push(value & 1 ? -(value >>> 1) : value >>> 1);
      value = 0;
      shift = 0;
    }
  }
  return values;
}

/** The package (node_modules) or source folder a source belongs to; the file itself with `files`. */
function groupOf(source, files) {
  const pkg = source.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
  if (pkg) return pkg[1];
  const own = source.match(/src\/(.*)$/);
  if (!own) return source;
  return files ? `src/${own[1]}` : `src/${own[1].split("/")[0]}`;
}

/** Bytes of `code` per group, by walking the map's segments (each covers up to the next one on its line). */
export function bytesBySource(code, map, files = false) {
  const lines = code.split("\n");
  const totals = new Map();
  let source = 0;
  map.mappings.split(";").forEach((line, index) => {
    const segments = line ? line.split(",").map(decodeSegment) : [];
    let column = 0;
    segments.forEach((segment, i) => {
      column += segment[0];
      if (segment.length > 1) source += segment[1];
      const end = i + 1 < segments.length ? column + segments[i + 1][0] : (lines[index] ?? "").length;
      if (segment.length > 1) {
        const group = groupOf(map.sources[source], files);
        totals.set(group, (totals.get(group) ?? 0) + end - column);
      }
    });
  });
  return [...totals].sort((a, b) => b[1] - a[1]);
}

if (process.argv[1] && process.argv[1].endsWith("entryModules.mjs")) {
  const dist = process.argv.slice(2).find((arg) => !arg.startsWith("--")) ?? "dist";
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const entry = html.match(/<script type="module"[^>]*src="\.\/([^"]+\.js)"/)?.[1];
  if (!entry) throw new Error(`${dist}/index.html names no module script`);
  const code = readFileSync(join(dist, entry), "utf8");
  const map = JSON.parse(readFileSync(join(dist, `${entry}.map`), "utf8"));
  console.log(`${entry}: ${code.length} bytes`);
  for (const [group, bytes] of bytesBySource(code, map, process.argv.includes("--files"))) {
    console.log(`${String(bytes).padStart(9)}  ${group}`);
  }
}
