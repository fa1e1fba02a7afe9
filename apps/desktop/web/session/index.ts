// The session viewer's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";

export { sessionArea } from "./area";

export {
  describeSchemaIssues,
  fetchSessionDetail,
  getUploadPresignedUrl,
  getUploadVoice,
  getVoicePresignedUrl,
  isMissingSessionEnvelope,
  listBookmarks,
  listUploadVoices,
  primaryMediaUpload,
  proNotesOrderForNoteTaker,
  SessionMediaApi,
  SessionNotFoundError,
  synthesizeSpeech,
  DEFAULT_VOICE_ID,
  type Bookmark,
  type ReadingVoice,
  type SessionDetail,
  type SessionDetailUpload,
  type TranscriptWord,
  type VoiceTrack,
} from "./api/sessionMedia";
export { nearestWordIndex, sentenceAtWord, splitSentences, toMilliseconds } from "./words/words";
export { useSpeakerCustomisationStore, type SpeakerCustomisation } from "./words/speakerStore";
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
// The supplementary-files dialog of the library lists, loaded when first opened.
export type { SupplementaryDialogProps, SupplementaryUpload } from "./supplementary/SupplementaryDialog";
export const SupplementaryDialog = lazy(() =>
  import("./supplementary/SupplementaryDialog").then((m) => ({ default: m.SupplementaryDialog })),
);
// Attaching a file to a session goes through the recording area's upload engine.
export { uploadSupplementaryFile } from "../recording";
// Labels of uploads, also shown by the upload and recovery pages.
export {
  fileExtensionLabel,
  formatDurationHms,
  formatFileSize,
  isAudioOrVideoType,
  mediaKindLabel,
  supportedUploadFormatsText,
  uploadStatusLabel,
  type UploadStatusKind,
} from "./details/fileLabels";
// Playback of one media address and its waveform, for the live area's review.
export { usePlaybackMedia, type PlaybackMedia } from "./playback/usePlaybackMedia";
export type { WaveformScrubberProps } from "./waveform/WaveformScrubber";
export const WaveformScrubber = lazy(() =>
  import("./waveform/WaveformScrubber").then((m) => ({ default: m.WaveformScrubber })),
);
