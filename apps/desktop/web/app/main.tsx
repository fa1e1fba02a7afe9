import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { appConfig, validateEnvironment } from "@shell/config/env";
import { loadLanguage, loadWholeFallback, readStoredLanguage } from "@shell/i18n";
import { setApiBaseUrl } from "@shell/api/client";
import { App } from "@shell/boot/App";
import { router } from "./router";

validateEnvironment();
setApiBaseUrl(appConfig.apiBaseUrl);

// The stored language's set loads before the first render, so no page shows in
// the fallback first; a failure leaves the fallback (logged by the loader).
const root = document.getElementById("root");
void loadLanguage(readStoredLanguage()).finally(() => {
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <App router={router} />
    </StrictMode>,
  );
  // The rest of the fallback set follows the first frame.
  requestAnimationFrame(() => setTimeout(() => void loadWholeFallback(), 0));
});
