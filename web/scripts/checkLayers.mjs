#!/usr/bin/env node
// Keeps the folders of src in one-way layers. A folder may import any folder of a lower layer; a
// section imports another section only through that section's public modules (files at its root
// named public*.ts); and the folders' import graph has no cycle. Tests and their fixtures keep the
// same rules, and a module a test replaces (vi.mock) counts as imported: a test sits in the folder
// of the highest layer it exercises, and a fixture where every test that uses it may import it.
//   node scripts/checkLayers.mjs [source folder]   exits 1 and names each import that breaks a rule
import { readdirSync, readFileSync } from "node:fs";
import { basename, dirname, join, normalize, relative, sep } from "node:path";
import ts from "typescript";

/** Bottom to top. */
export const LAYERS = [
  { name: "kit and global store", folders: ["kit", "store"] },
  { name: "clients and shared records", folders: ["native", "backend", "uploads", "errors", "testing"] },
  { name: "shared layer", folders: ["shared"] },
  {
    name: "sections",
    sections: true,
    folders: ["auth", "crash", "creative", "creatives", "marketing", "mcp", "pages", "project", "release", "settings", "stores", "studio3d"],
  },
  { name: "frame", folders: ["frame"] },
  { name: "entry", folders: ["main.tsx", "gallery", "test-setup.ts"] },
];

/** The calls whose first argument names a module: a dynamic import, require, and a test's module replacements. */
const MODULE_CALLS = new Set(["require", "mock", "doMock", "unmock", "doUnmock", "importActual", "importMock"]);

/**
 * The module specifiers of a source file, read by TypeScript's own parser: static imports and
 * re-exports, `import type`, dynamic imports, `typeof import(...)`, require and vi.mock alike,
 * whatever comments stand between. A template-literal specifier counts by its fixed start
 * (`../backend/${name}` reaches backend).
 */
export function moduleSpecifiers(file, text) {
  const kind = file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false, kind);
  const found = [];
  const note = (node) => {
    if (!node) return;
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) found.push(node.text);
    else if (ts.isTemplateExpression(node)) found.push(node.head.text);
  };
  const calledName = (callee) =>
    callee.kind === ts.SyntaxKind.ImportKeyword ? "import" : ts.isIdentifier(callee) ? callee.text : ts.isPropertyAccessExpression(callee) ? callee.name.text : "";
  const visit = (node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) note(node.moduleSpecifier);
    else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference)) note(node.moduleReference.expression);
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) note(node.argument.literal);
    else if (ts.isCallExpression(node)) {
      const name = calledName(node.expression);
      if (name === "import" || MODULE_CALLS.has(name)) note(node.arguments[0]);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(entry.name) ? [path] : [];
  });
}

/** Every relative import of the sources between two top folders: { from, to, file, target }. */
export function folderImports(src) {
  const edges = [];
  for (const file of sourceFiles(src)) {
    const from = relative(src, file).split(sep)[0];
    for (const specifier of moduleSpecifiers(file, readFileSync(file, "utf8"))) {
      if (!specifier.startsWith(".")) continue;
      const target = relative(src, normalize(join(dirname(file), specifier)));
      const to = target.split(sep)[0];
      if (to !== from && !to.startsWith("..")) edges.push({ from, to, file: relative(src, file), target });
    }
  }
  return edges;
}

const isPublicModule = (target) => target.split(sep).length === 2 && basename(target).startsWith("public");

/** The folders of one cycle of the graph, or null. */
function findCycle(edges) {
  const next = new Map();
  for (const { from, to } of edges) next.set(from, new Set([...(next.get(from) ?? []), to]));
  const state = new Map();
  const path = [];
  const visit = (folder) => {
    state.set(folder, "open");
    path.push(folder);
    for (const to of next.get(folder) ?? []) {
      if (state.get(to) === "open") return [...path.slice(path.indexOf(to)), to];
      if (!state.has(to)) {
        const cycle = visit(to);
        if (cycle) return cycle;
      }
    }
    path.pop();
    state.set(folder, "done");
    return null;
  };
  for (const folder of next.keys()) {
    const cycle = state.has(folder) ? null : visit(folder);
    if (cycle) return cycle;
  }
  return null;
}

/** The broken rules, one line each; empty when the layering holds. */
export function checkLayers(src) {
  const layerOf = new Map(LAYERS.flatMap((layer, index) => layer.folders.map((folder) => [folder, index])));
  const problems = [];
  for (const entry of readdirSync(src, { withFileTypes: true })) {
    const source = entry.isDirectory() || /\.(ts|tsx)$/.test(entry.name);
    if (source && !layerOf.has(entry.name))
      problems.push(`${entry.name} belongs to no layer: add it to LAYERS in scripts/checkLayers.mjs`);
  }
  const edges = folderImports(src);
  for (const { from, to, file, target } of edges) {
    const a = layerOf.get(from);
    const b = layerOf.get(to);
    if (a === undefined || b === undefined) continue;
    if (b > a) problems.push(`${file} imports ${target}: ${to} (${LAYERS[b].name}) is above ${from} (${LAYERS[a].name})`);
    else if (a === b && LAYERS[a].sections && !isPublicModule(target))
      problems.push(`${file} imports ${target}: a section reaches another only through its public modules (${to}/public*.ts)`);
  }
  const cycle = findCycle(edges);
  if (cycle) problems.push(`the folders import each other in a circle: ${cycle.join(" -> ")}`);
  return problems;
}

if (process.argv[1] && normalize(process.argv[1]) === normalize(new URL(import.meta.url).pathname)) {
  const src = process.argv[2] ?? join(dirname(new URL(import.meta.url).pathname), "..", "src");
  const problems = checkLayers(src);
  for (const problem of problems) console.error(`layers: ${problem}`);
  process.exit(problems.length ? 1 : 0);
}
