// Build step: the class names of what the first page draws with the kit's
// looks (the welcome page's two links, the error view's buttons, the window
// buttons), merged when the app is built, so the class merger (about 30 KB)
// loads with the pages that use it instead of before the first paint. The
// imports are relative: this file is also read in Node by vite.config.ts.
import type { Plugin } from "vite";
import { cn } from "../lib/cn";
import { buttonVariants } from "./buttonVariants";

export const FIRST_PAGE_LOOKS_MODULE = "virtual:first-page-looks";

const WELCOME_LINK = "h-14 w-full rounded-xl text-base";
const WINDOW_BUTTON =
  "inline-flex h-full w-12 items-center justify-center text-muted-foreground transition-colors hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring";

export function mergeFirstPageLooks() {
  return {
    welcomeLogIn: cn(
      buttonVariants({ size: "lg" }),
      WELCOME_LINK,
      "bg-surface-white text-surface-dark hover:bg-surface-white/90",
    ),
    welcomeSignUp: cn(buttonVariants({ size: "lg" }), WELCOME_LINK),
    /** What `<Button>` and `<Button variant="outline">` put on their element. */
    button: cn(buttonVariants({})),
    outlineButton: cn(buttonVariants({ variant: "outline" })),
    windowButton: cn(WINDOW_BUTTON),
    windowClose: cn(WINDOW_BUTTON, "hover:bg-destructive hover:text-destructive-foreground"),
  };
}

export type FirstPageLooks = ReturnType<typeof mergeFirstPageLooks>;

export function firstPageLooks(): Plugin {
  const resolved = `\0${FIRST_PAGE_LOOKS_MODULE}`;
  return {
    name: "corvane-first-page-looks",
    resolveId: (id) => (id === FIRST_PAGE_LOOKS_MODULE ? resolved : undefined),
    load: (id) => (id === resolved ? `export default ${JSON.stringify(mergeFirstPageLooks())};` : undefined),
  };
}
