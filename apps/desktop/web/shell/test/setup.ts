import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { loadWholeFallback } from "@shell/i18n";

// Pages under test read every group of the fallback, as they do once the app has started.
await loadWholeFallback();

afterEach(() => {
  cleanup();
});
