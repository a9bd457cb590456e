// Lists the npm packages whose code or files end up in the build, so that the Debian package's
// copyright file can name their licences. Written only when the environment variable
// TALVOY_BUNDLED_PACKAGES names the file to write (a JSON array of package folders, sorted).
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Plugin } from "vite";

const MARKER = "/node_modules/";

/** The folder of the package a module or file comes from ("…/node_modules/@scope/name"), or null. */
export function packageFolder(id: string): string | null {
  const path = id.replace(/^\0/, "").split("?")[0]!;
  const at = path.lastIndexOf(MARKER);
  if (at < 0) return null;
  const parts = path.slice(at + MARKER.length).split("/");
  const name = parts[0]!.startsWith("@") ? parts.slice(0, 2).join("/") : parts[0]!;
  return name ? path.slice(0, at + MARKER.length) + name : null;
}

export function bundledPackagesPlugin(target = process.env.TALVOY_BUNDLED_PACKAGES): Plugin {
  let root = process.cwd();
  return {
    name: "talvoy-bundled-packages",
    apply: "build",
    configResolved(config) {
      root = config.root;
    },
    generateBundle(_options, bundle) {
      if (!target) return;
      const sources: string[] = [];
      for (const item of Object.values(bundle)) {
        if (item.type === "chunk") {
          for (const [id, module] of Object.entries(item.modules)) if (module.renderedLength > 0) sources.push(id);
        } else {
          // Emitted files (fonts and images a style sheet names) carry their source relative to the root.
          sources.push(...(item.originalFileNames ?? []).map((name) => resolve(root, name)));
        }
      }
      const folders = new Set(sources.map(packageFolder).filter((folder): folder is string => folder !== null));
      writeFileSync(target, JSON.stringify([...folders].sort(), null, 1) + "\n");
    },
  };
}
