// Entry of the development sharing page; built only with `--mode library-sharing`.
import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@shell/i18n";
import { appConfig } from "@shell/config/env";
import { setApiBaseUrl } from "@shell/api/client";
import { TooltipProvider } from "@shell/ui/tooltip";
import { SharingPage } from "./SharingPage";

setApiBaseUrl(appConfig.apiBaseUrl);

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
