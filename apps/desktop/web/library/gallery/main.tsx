// Development gallery of the library's list parts; built only with `--mode gallery`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@shell/i18n";
import { LibraryGallery } from "./LibraryGallery";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LibraryGallery />
    </StrictMode>,
  );
}
