import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { pdfAssets } from "./session/document/pdfAssets.ts";

const AREAS = ["recording", "session", "notes", "library", "live"];
const webRoot = fileURLToPath(new URL(".", import.meta.url));

/** Each area's page chunk is named after the area, so the build's list shows them apart. */
function chunkName(chunk: { name: string; facadeModuleId?: string | null }): string {
  const id = chunk.facadeModuleId ?? "";
  const area = AREAS.find((a) => id.startsWith(`${webRoot}${a}/`));
  return `assets/${area ?? chunk.name}-[hash].js`;
}

// `--mode gallery` builds the development kit gallery on its own; the
// release build never contains it.
export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), pdfAssets()],
  resolve: {
    alias: { "@shell": fileURLToPath(new URL("./shell", import.meta.url)) },
  },
  build: {
    outDir: mode === "gallery" ? "dist-gallery" : "dist",
    emptyOutDir: true,
    // Inline assets would need their own policy entries; keep every file separate.
    assetsInlineLimit: 0,
    rollupOptions: {
      input:
        mode === "gallery"
          ? {
              gallery: fileURLToPath(new URL("./gallery.html", import.meta.url)),
              library: fileURLToPath(new URL("./library-gallery.html", import.meta.url)),
            }
          : fileURLToPath(new URL("./index.html", import.meta.url)),
      output: { chunkFileNames: chunkName },
    },
  },
}));
