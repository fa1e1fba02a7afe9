// Entry of the development sharing page; built only with `--mode library-sharing`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadWholeFallback } from "@shell/i18n";
import { appConfig } from "@shell/config/env";
import { setApiBaseUrl } from "@shell/api/client";
import { TooltipProvider } from "@shell/ui/tooltip";
import { SharingPage } from "./SharingPage";

setApiBaseUrl(appConfig.apiBaseUrl);

// Development pages draw every text, not only the welcome page's.
await loadWholeFallback();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <TooltipProvider>
        <SharingPage />
      </TooltipProvider>
    </StrictMode>,
  );
}
