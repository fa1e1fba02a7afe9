import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: { "@shell": fileURLToPath(new URL("./shell", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Inline assets would need their own policy entries; keep every file separate.
    assetsInlineLimit: 0,
  },
});
