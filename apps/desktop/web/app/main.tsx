import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { appConfig, validateEnvironment } from "@shell/config/env";
import "@shell/i18n";
import { setApiBaseUrl } from "@shell/api/client";
import { App } from "@shell/boot/App";
import { queryClient } from "@shell/routes/tree";
import { router } from "./router";

validateEnvironment();
setApiBaseUrl(appConfig.apiBaseUrl);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App router={router} queryClient={queryClient} />
    </StrictMode>,
  );
}
