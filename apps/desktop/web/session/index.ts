// The session viewer's entry: its declaration for the shell, and what other areas may use.
import type { AreaDeclaration } from "@shell/areas/contract";
import { sessionRoutes } from "./routes";
import { SESSION_WIPE_STEPS } from "./wipe";

export const sessionArea = {
  name: "session",
  routes: sessionRoutes,
  wipeSteps: SESSION_WIPE_STEPS,
  tourTargets: ["session-header", "session-panels"],
} satisfies AreaDeclaration;

export {
  getSessionDetail,
  getUploadPresignedUrl,
  getUploadVoice,
  listBookmarks,
  listUploadVoices,
  primaryMediaUpload,
  type Bookmark,
  type SessionDetail,
  type TranscriptWord,
} from "./api/sessionMedia";
export { convertHeicIfNeeded, isHeicFile, setHeicConverterLoaderForTests } from "./supplementary/heic";
