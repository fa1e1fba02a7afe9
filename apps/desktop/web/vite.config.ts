import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { pdfAssets } from "./media/document/pdfAssets.ts";
import { pdfFontAssets } from "./notes/export/pdfFontAssets.ts";
import { firstPageStrings } from "./shell/i18n/locales/firstPageStrings.ts";
import { firstPageLooks } from "./shell/ui/firstPageLooks.ts";
import { firstPaintHtml } from "./shell/boot/firstPaintHtml.ts";

const AREAS = ["recording", "session", "notes", "library", "live"];
const webRoot = fileURLToPath(new URL(".", import.meta.url));

/** Each area's page chunk is named after the area, so the build's list shows them apart. */
function chunkName(chunk: { name: string; facadeModuleId?: string | null }): string {
  const id = chunk.facadeModuleId ?? "";
  const area = AREAS.find((a) => id.startsWith(`${webRoot}${a}/`));
  return `assets/${area ?? chunk.name}-[hash].js`;
}

// `--mode gallery` builds the development kit gallery on its own, and
// `--mode live-caption-test` the live-captioning check page; the release
// build never contains either. `--mode fake-agent` is the release build with
// the study assistant's voice agent replaced by the scripted one.
const TEST_PAGES: Record<string, Record<string, string>> = {
  gallery: { gallery: "./gallery.html", library: "./library-gallery.html", writing: "./writing-gallery.html" },
  "live-caption-test": { index: "./live-caption-test.html" },
  // The release page with the development sharing page beside it, for the library suite.
  "library-sharing": { index: "./index.html", sharing: "./library-sharing.html" },
  // The transcript and waveform in the real web engine, for bench/run.
  "bench-session": { index: "./bench/session-page/index.html" },
};

export default defineConfig(({ mode }) => ({
  plugins: [
    react(),
    tailwindcss(),
    pdfAssets(),
    pdfFontAssets(),
    firstPageStrings(fileURLToPath(new URL("./shell/i18n/locales/en-US.json", import.meta.url))),
    firstPageLooks(),
    firstPaintHtml({ root: webRoot }),
  ],
  resolve: {
    alias: [
      { find: "@shell", replacement: fileURLToPath(new URL("./shell", import.meta.url)) },
      ...(mode === "fake-agent"
        ? [
            {
              find: /^\.\/elevenLabsVoiceAgent$/,
              replacement: fileURLToPath(new URL("./notes/assistant/fakeVoiceAgent.ts", import.meta.url)),
            },
          ]
        : []),
      // The Chromium check of the Kestrum page joins a scripted preview room instead of LiveKit.
      ...(mode === "fake-kestrum-room"
        ? [
            {
              find: /^\.\/livekitRoom$/,
              replacement: fileURLToPath(new URL("./live/kestrum/testing/fakeKestrumRoom.ts", import.meta.url)),
            },
          ]
        : []),
    ],
  },
  build: {
    outDir: TEST_PAGES[mode] ? `dist-${mode}` : "dist",
    emptyOutDir: true,
    // Inline assets would need their own policy entries; keep every file separate.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: Object.fromEntries(
        Object.entries(TEST_PAGES[mode] ?? { index: "./index.html" }).map(([name, page]) => [
          name,
          fileURLToPath(new URL(page, import.meta.url)),
        ]),
      ),
      output: { chunkFileNames: chunkName },
    },
  },
}));
