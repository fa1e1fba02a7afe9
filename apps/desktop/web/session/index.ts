// The session viewer's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";

export { sessionArea } from "./area";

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
// The viewer brings the PDF renderer, so it loads when first drawn, not with this entry.
export const PdfViewer = lazy(() => import("./document/PdfViewer").then((m) => ({ default: m.PdfViewer })));
export { createLocalPdfUrl, revokeLocalPdfUrl } from "./document/localPdf";
export { escapeHtml } from "./lib/escapeHtml";
export { getVoiceSample, previewVoiceSample } from "./api/voiceSamples";
// What the recording view uses: the floating bar and the bookmark record.
export {
  FloatingToolbar,
  isTyping,
  ToolbarNudgeControl,
  useDraggableToolbar,
  useToolbarNudge,
  type DraggableToolbar,
  type ToolbarNudge,
} from "./toolbar";
export { bookmarkSchema, createBookmarksBatch } from "./bookmarks";
