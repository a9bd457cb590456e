import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { studioFilesPlugin } from "./src/studio3d/build/studioFiles";
import { bundledPackagesPlugin } from "./scripts/bundledPackages";

// The product build has one entry (index.html). The component gallery (gallery.html) is a
// development page: Vite serves it in dev and the browser test builds it separately. The 3D
// studio's device models and fonts are made by our own build step (src/studio3d/build); the list
// of bundled npm packages feeds the Debian package's copyright file (scripts/bundledPackages.ts).
export default defineConfig({
  plugins: [react(), studioFilesPlugin(), bundledPackagesPlugin()],
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  server: { host: "127.0.0.1" },
});
