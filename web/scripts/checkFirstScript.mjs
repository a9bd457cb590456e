#!/usr/bin/env node
// Keeps the page's first script small: the packages below load after the first paint or on first
// use (through import()), so no module that main.tsx reaches through static imports may import
// them. Type-only imports are left out: they are gone from the built script.
//   node scripts/checkFirstScript.mjs [source folder]   exits 1 and shows the chain of each one found
import { existsSync, readFileSync, statSync } from "node:fs";
import { dirname, join, normalize, relative } from "node:path";

/** Packages kept out of the first script, with where they load instead. */
export const LATER_PACKAGES = [
  { name: "convex", why: "the hosted backend's client loads on first use (backend/lazyClient.ts)" },
  { name: "@sentry/", why: "the crash reporter loads after the first paint (crash/crashReports.ts)" },
  { name: "zod", why: "the schemas load with the views that check records" },
  {
    name: "@fontsource-variable/",
    except: ["@fontsource-variable/inter"],
    why: "the design fonts load with the views that draw designs (creative/fonts.ts); the first style sheet has only the interface's Inter",
  },
];

function isLater(target, { name, except = [] }) {
  if (except.includes(target)) return false;
  return target === name || target.startsWith(name.endsWith("/") ? name : `${name}/`);
}

const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\b)(?:[^'";]*?\sfrom\s*)?['"]([^'"]+)['"]/gm;

function resolveModule(from, target) {
  const base = normalize(join(dirname(from), target));
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** Every package a first-script module imports that belongs later: { pkg, chain }. */
export function checkFirstScript(src, entry = "main.tsx") {
  const start = join(src, entry);
  const parent = new Map([[start, null]]);
  const queue = [start];
  const found = [];
  const chainTo = (file) => {
    const chain = [];
    for (let at = file; at; at = parent.get(at)) chain.unshift(relative(src, at));
    return chain;
  };
  while (queue.length > 0) {
    const file = queue.shift();
    for (const [, target] of readFileSync(file, "utf8").matchAll(STATIC_IMPORT)) {
      if (target.startsWith(".")) {
        const next = resolveModule(file, target);
        if (next && /\.(ts|tsx)$/.test(next) && !parent.has(next)) {
          parent.set(next, file);
          queue.push(next);
        }
        continue;
      }
      const later = LATER_PACKAGES.find((entry) => isLater(target, entry));
      if (later) found.push({ pkg: target, why: later.why, chain: [...chainTo(file), target] });
    }
  }
  return found;
}

if (process.argv[1] && normalize(process.argv[1]) === normalize(new URL(import.meta.url).pathname)) {
  const src = process.argv[2] ?? join(dirname(new URL(import.meta.url).pathname), "..", "src");
  const found = checkFirstScript(src);
  for (const { pkg, why, chain } of found) console.error(`first script: ${pkg} is imported statically (${chain.join(" -> ")}); ${why}`);
  process.exit(found.length ? 1 : 0);
}
