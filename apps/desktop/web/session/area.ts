// What this area declares to the shell. The app root imports only this file, so
// the page's first script does not carry what the area offers other areas.
import type { AreaDeclaration } from "@shell/areas/contract";
import { sessionRoutes } from "./routes";
import { SESSION_WIPE_STEPS } from "./wipe";

export const sessionArea = {
  name: "session",
  routes: sessionRoutes,
  wipeSteps: SESSION_WIPE_STEPS,
  tourTargets: ["session-header", "session-panels"],
} satisfies AreaDeclaration;
