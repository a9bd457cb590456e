import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The product build has one entry (index.html). The component gallery (gallery.html) is a
// development page: Vite serves it in dev and the browser test builds it separately.
export default defineConfig({
  plugins: [react()],
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  server: { host: "127.0.0.1" },
});
