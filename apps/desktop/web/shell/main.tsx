import "@shell/boot/policy";
import "@shell/theme/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { validateEnvironment } from "@shell/config/env";
import "@shell/i18n";
import { LoadingView } from "@shell/boot/LoadingView";

validateEnvironment();

function App() {
  return <LoadingView />;
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
