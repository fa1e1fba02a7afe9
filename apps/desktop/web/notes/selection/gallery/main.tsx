// Development page of the selection toolbar, writing tools and quiz; built only with `--mode gallery`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadWholeFallback } from "@shell/i18n";
import { setApiBaseUrl } from "@shell/api";
import { appConfig } from "@shell/config/env";
import { WritingGallery } from "./WritingGallery";

setApiBaseUrl(appConfig.apiBaseUrl);

// Development pages draw every text, not only the welcome page's.
await loadWholeFallback();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <WritingGallery />
    </StrictMode>,
  );
}
