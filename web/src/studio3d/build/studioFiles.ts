// Every file the studio ships, made by our own build: device models and fonts. Nothing is
// downloaded and every run gives the same bytes. The web build serves them under "studio3d/".
import type { Plugin } from "vite";
import { buildDeviceModels } from "./deviceModels";
import { buildStudioFonts } from "./studioFonts";

export const STUDIO_FILES_FOLDER = "studio3d";

export async function buildStudioFiles(): Promise<Map<string, Uint8Array>> {
  return new Map([...(await buildDeviceModels()), ...buildStudioFonts()]);
}

const TYPES: Record<string, string> = {
  glb: "model/gltf-binary",
  ttf: "font/ttf",
  json: "application/json",
  txt: "text/plain; charset=utf-8",
};

/** Emits the studio files into the build and serves them in development. */
export function studioFilesPlugin(): Plugin {
  let files: Promise<Map<string, Uint8Array>> | null = null;
  const made = () => (files ??= buildStudioFiles());
  return {
    name: "talvoy-studio-files",
    async generateBundle() {
      for (const [name, source] of await made()) this.emitFile({ type: "asset", fileName: `${STUDIO_FILES_FOLDER}/${name}`, source });
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const match = /\/studio3d\/([^/?]+)$/.exec((req.url ?? "").split("?")[0]!);
        if (!match) return next();
        made().then(
          (all) => {
            const body = all.get(decodeURIComponent(match[1]!));
            if (!body) return next();
            res.setHeader("Content-Type", TYPES[match[1]!.split(".").pop()!] ?? "application/octet-stream");
            res.end(Buffer.from(body));
          },
          (error) => next(error),
        );
      });
    },
  };
}
