// Development gallery of the UI kit and the areas' parts; built only with `--mode gallery`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadWholeFallback } from "@shell/i18n";
import { KitGallery } from "@shell/gallery/KitGallery";
import { AreaGallery } from "./AreaGallery";

// Development pages draw every text, not only the welcome page's.
await loadWholeFallback();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <KitGallery>
        <AreaGallery />
      </KitGallery>
    </StrictMode>,
  );
}
