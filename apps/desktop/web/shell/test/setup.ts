import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { loadWholeFallback } from "@shell/i18n";

// Pages under test read every group of the fallback, as they do once the app has started.
await loadWholeFallback();

// findBy and waitFor wait this long: the suite runs beside others, on two cores too.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
});
