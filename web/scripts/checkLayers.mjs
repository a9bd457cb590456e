#!/usr/bin/env node
// Keeps the folders of src in one-way layers. A folder may import any folder of a lower layer; a
// section imports another section only through that section's public modules (files at its root
// named public*.ts); and the folders' import graph has no cycle. Tests and their fixtures keep the
// same rules, and a module a test replaces (vi.mock) counts as imported: a test sits in the folder
// of the highest layer it exercises, and a fixture where every test that uses it may import it.
// What Vite bundles besides imports counts too: the modules an `import.meta.glob` matches and a
// worker's script or an asset named by `new URL(…, import.meta.url)`. A file read as text
// (`?raw`, as a test that scans the sources' words does) is no use of its code and does not count.
//   node scripts/checkLayers.mjs [source folder]   exits 1 and names each import that breaks a rule
import { readdirSync, readFileSync } from "node:fs";
import { basename, dirname, join, normalize, relative, resolve, sep } from "node:path";
import { globSync, isDynamicPattern } from "tinyglobby";
import ts from "typescript";

/** Bottom to top. */
const LAYERS = [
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

/** Whether `node` is `import.meta.<name>`. */
const isImportMeta = (node, name) =>
  ts.isPropertyAccessExpression(node) &&
  node.name.text === name &&
  ts.isMetaProperty(node.expression) &&
  node.expression.keywordToken === ts.SyntaxKind.ImportKeyword;

/** A literal's text, or a template literal's fixed start (`../backend/${name}` reaches backend). */
function literalText(node) {
  if (!node) return undefined;
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return node.text;
  if (ts.isTemplateExpression(node)) return node.head.text;
  return undefined;
}

/** An object literal's string properties ({ query: "?raw", base: "../frame" }). */
function stringProperties(node) {
  const found = {};
  if (!node || !ts.isObjectLiteralExpression(node)) return found;
  for (const property of node.properties) {
    if (!ts.isPropertyAssignment(property) || !(ts.isIdentifier(property.name) || ts.isStringLiteral(property.name))) continue;
    const value = literalText(property.initializer);
    if (value !== undefined) found[property.name.text] = value;
  }
  return found;
}

/** A text read (`?raw`): the file's words, not its code. */
const readsText = (query) => /^\??raw$/.test(query ?? "");

/**
 * What a source file uses of other modules, read by TypeScript's own parser, whatever comments
 * stand between: `{ specifier }` for static imports and re-exports, `import type`, dynamic
 * imports, `typeof import(...)`, require, vi.mock and `new URL("…", import.meta.url)` (a worker's
 * script, an asset); `{ patterns, base }` for an `import.meta.glob` (one pattern or an array, "!"
 * patterns leaving files out, `base` the folder relative patterns start from).
 */
function moduleReferences(file, text) {
  const kind = file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false, kind);
  const found = [];
  const note = (node) => {
    const specifier = literalText(node);
    if (specifier !== undefined && !readsText(/\?([^?]*)$/.exec(specifier)?.[1])) found.push({ specifier });
  };
  const calledName = (callee) =>
    callee.kind === ts.SyntaxKind.ImportKeyword ? "import" : ts.isIdentifier(callee) ? callee.text : ts.isPropertyAccessExpression(callee) ? callee.name.text : "";
  const noteGlob = ([first, options]) => {
    const patterns = (first && ts.isArrayLiteralExpression(first) ? first.elements : [first]).map(literalText).filter((p) => p !== undefined);
    const { query, as, base } = stringProperties(options);
    if (patterns.length > 0 && !readsText(query) && !readsText(as)) found.push({ patterns, base });
  };
  const visit = (node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) note(node.moduleSpecifier);
    else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference)) note(node.moduleReference.expression);
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) note(node.argument.literal);
    else if (ts.isCallExpression(node) && isImportMeta(node.expression, "glob")) noteGlob(node.arguments);
    else if (ts.isCallExpression(node)) {
      const name = calledName(node.expression);
      if (name === "import" || MODULE_CALLS.has(name)) note(node.arguments[0]);
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "URL") {
      const [address, from] = node.arguments ?? [];
      if (from && isImportMeta(from, "url")) note(address);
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

const isPublicModule = (target) => target.split(sep).length === 2 && basename(target).startsWith("public");

const topFolder = (path) => path.split(sep)[0];

/**
 * The folders an `import.meta.glob` of `file` reaches, each with what it names there: a pattern
 * fixed up to a folder reaches that folder (whatever it holds now); one whose top folder is itself
 * a pattern (`*`, `**`, `{a,b}`) reaches the folders of the files it matches now.
 * Patterns start from the file's folder ("./", "../"), from `base`, or from the project, the
 * folder that holds src ("/src/…"), as Vite reads them.
 */
function globTargets(src, file, { patterns, base }) {
  const project = dirname(src);
  const from = base === undefined ? dirname(file) : base.startsWith("/") ? join(project, base) : resolve(dirname(file), base);
  const inSrc = (pattern) => relative(src, pattern.startsWith("/") ? join(project, pattern) : join(from, pattern));
  const kept = patterns.filter((p) => !p.startsWith("!")).map(inSrc);
  const left = patterns.filter((p) => p.startsWith("!")).map((p) => inSrc(p.slice(1)));
  const targets = [];
  for (const pattern of kept) {
    if (pattern.startsWith("..")) continue;
    if (!isDynamicPattern(topFolder(pattern))) {
      targets.push({ to: topFolder(pattern), target: pattern, isPublic: isPublicModule(pattern) });
      continue;
    }
    const matched = globSync(pattern, { cwd: src, ignore: ["**/node_modules/**", ...left], expandDirectories: false }).map(normalize);
    for (const to of new Set(matched.map(topFolder))) {
      const inFolder = matched.filter((m) => topFolder(m) === to);
      targets.push({ to, target: `${pattern} (${inFolder[0]})`, isPublic: inFolder.every(isPublicModule) });
    }
  }
  return targets;
}

/** Every import of the sources between two top folders: { from, to, file, target, isPublic }. */
function folderImports(src) {
  const edges = [];
  for (const file of sourceFiles(src)) {
    const from = topFolder(relative(src, file));
    for (const ref of moduleReferences(file, readFileSync(file, "utf8"))) {
      let targets = [];
      if (ref.patterns) targets = globTargets(src, file, ref);
      else if (ref.specifier.startsWith(".")) {
        const target = relative(src, normalize(join(dirname(file), ref.specifier)));
        targets = [{ to: topFolder(target), target, isPublic: isPublicModule(target) }];
      }
      for (const { to, target, isPublic } of targets)
        if (to !== from && !to.startsWith("..")) edges.push({ from, to, file: relative(src, file), target, isPublic });
    }
  }
  return edges;
}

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
  for (const { from, to, file, target, isPublic } of edges) {
    const a = layerOf.get(from);
    const b = layerOf.get(to);
    if (a === undefined || b === undefined) continue;
    if (b > a) problems.push(`${file} imports ${target}: ${to} (${LAYERS[b].name}) is above ${from} (${LAYERS[a].name})`);
    else if (a === b && LAYERS[a].sections && !isPublic)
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
