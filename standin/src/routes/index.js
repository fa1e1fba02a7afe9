// Every endpoint family registers itself here; a new area adds one module.
import { registerAuthRoutes } from "./auth.js";
import { registerSessionRoutes } from "./sessions.js";
import { registerFolderRoutes } from "./folders.js";
import { registerUploadRoutes } from "./uploads.js";
import { registerMediaRoutes } from "./media.js";
import { registerAgentRoutes } from "./agents.js";

export const routeModules = [registerAuthRoutes, registerSessionRoutes, registerFolderRoutes, registerUploadRoutes, registerMediaRoutes, registerAgentRoutes];
