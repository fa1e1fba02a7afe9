// Development gallery of the library's list parts; built only with `--mode gallery`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadWholeFallback } from "@shell/i18n";
import { LibraryGallery } from "./LibraryGallery";

// Development pages draw every text, not only the welcome page's.
await loadWholeFallback();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LibraryGallery />
    </StrictMode>,
  );
}
