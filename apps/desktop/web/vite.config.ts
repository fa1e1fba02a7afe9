import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const AREAS = ["recording", "session", "notes", "library", "live"];
const webRoot = fileURLToPath(new URL(".", import.meta.url));

/** Each area's page chunk is named after the area, so the build's list shows them apart. */
function chunkName(chunk: { name: string; facadeModuleId?: string | null }): string {
  const id = chunk.facadeModuleId ?? "";
  const area = AREAS.find((a) => id.startsWith(`${webRoot}${a}/`));
  return `assets/${area ?? chunk.name}-[hash].js`;
}

// `--mode gallery` builds the development kit gallery on its own; the
// release build never contains it. `--mode fake-agent` is the release build
// with the study assistant's voice agent replaced by the scripted one.
export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: [
      { find: "@shell", replacement: fileURLToPath(new URL("./shell", import.meta.url)) },
      ...(mode === "fake-agent"
        ? [{ find: /^\.\/elevenLabsVoiceAgent$/, replacement: fileURLToPath(new URL("./notes/assistant/fakeVoiceAgent.ts", import.meta.url)) }]
        : []),
    ],
  },
  build: {
    outDir: mode === "gallery" ? "dist-gallery" : "dist",
    emptyOutDir: true,
    // Inline assets would need their own policy entries; keep every file separate.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: fileURLToPath(new URL(mode === "gallery" ? "./gallery.html" : "./index.html", import.meta.url)),
      output: { chunkFileNames: chunkName },
    },
  },
}));
