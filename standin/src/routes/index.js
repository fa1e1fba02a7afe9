// Every endpoint family registers itself here; a new area adds one module.
import { registerAuthRoutes } from "./auth.js";
import { registerSessionRoutes } from "./sessions.js";
import { registerFolderRoutes } from "./folders.js";
import { registerUploadRoutes } from "./uploads.js";
import { registerMediaRoutes } from "./media.js";
import { registerPeopleRoutes } from "./people.js";
import { registerBookmarkBatchRoutes } from "./bookmarkBatch.js";
import { registerSlideRoutes } from "./slides.js";
import { registerAgentRoutes } from "./agents.js";
import { registerOrderRoutes } from "./orders.js";
import { registerOpenAiRoutes } from "./openai.js";
import { registerMultipartUploadRoutes } from "./multipartUploads.js";
import { registerKestrumRoutes } from "./kestrums.js";
import { registerVoiceRoutes } from "./voices.js";
import { registerNoteTakerRoutes } from "./notetaker.js";
import { registerLiveSessionRoutes } from "./liveSessions.js";

export const routeModules = [
  registerAuthRoutes,
  registerSessionRoutes,
  registerFolderRoutes,
  registerUploadRoutes,
  registerMediaRoutes,
  registerPeopleRoutes,
  registerBookmarkBatchRoutes,
  registerSlideRoutes,
  registerAgentRoutes,
  registerOrderRoutes,
  registerOpenAiRoutes,
  registerMultipartUploadRoutes,
  registerKestrumRoutes,
  registerVoiceRoutes,
  registerNoteTakerRoutes,
  registerLiveSessionRoutes,
];
