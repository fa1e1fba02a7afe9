// What other areas use of live captioning.
export {
  RealtimeScribeClient,
  buildScribeUrl,
  mapScribeMessage,
  type ScribeConfig,
  type ScribeEvent,
  type ScribeWord,
} from "../../media/captions/RealtimeScribe";
export { getLiveCaptioningToken } from "../../media/captions/LiveCaptioningTokenApi";
export { useLiveCaptioning, type LiveCaptioning } from "../../media/captions/useLiveCaptioning";
export {
  captionerTags,
  groupCaptionerTags,
  captionFontSizes,
  captionLanguages,
  readCaptionSizeClass,
  readCaptionAutoScroll,
  captionSizeOf,
  CAPTION_SIZE_PROPERTY,
  CAPTIONER_FONT_SIZE_KEY,
  CAPTIONER_AUTO_SCROLL_KEY,
  type CaptionBlock,
  type CaptionTag,
  type CaptionFontSize,
  type CaptionSizeClass,
  type CaptionLanguage,
} from "../../media/captions/captionVocabulary";
export {
  CAPTION_FRAGMENT,
  SESSION_META,
  GUEST_REGISTRY,
  CHAT_REGISTRY,
  chatChannelName,
  captionDocHasContent,
  isCaptionDocEmpty,
  isCaptionerPresent,
  readSessionMeta,
  type CaptionRole,
  type CaptionSessionMeta,
  type GuestEntry,
  type ChatChannelEntry,
  type ChatMessage,
} from "./captionDoc";
export { useCaptionDoc, type CollabToken, type LastWrite } from "./useCaptionDoc";
export {
  useChatChannel,
  useGuestRegistry,
  useChatRegistry,
  useGuestIdentity,
  useGuestSend,
  sendAsGuest,
  removeGuestEntry,
  type GuestIdentity,
} from "./chat";
// The caption editor: one extension list and one component for every caption
// surface (captioner, presentation, guests, review); read-only ones write nothing.
export { captionEditorExtensions, CaptionReadOnlyGuard } from "./editor/captionEditorExtensions";
export {
  CaptionEditor,
  captionEditorHandle,
  type CaptionEditorHandle,
  type CaptionEditorProps,
} from "./editor/CaptionEditor";
export { appendCaptionText } from "./editor/appendText";
export { useCaptionDisplayPrefs, type CaptionDisplayPrefs } from "./editor/useCaptionDisplayPrefs";
export {
  CaptionToolbar,
  CaptionToolbarButton,
  CaptionToolbarSeparator,
  type CaptionToolbarButtonProps,
} from "./editor/CaptionToolbar";
// The chat views: one panel for guests and captioner, the captioner's sidebar.
export {
  ChatPanel,
  CaptionerGuestConversation,
  formatChatTime,
  useChatMessageCounts,
  type ChatPanelProps,
} from "./chatPanel";
export { GuestChatsSidebar, lastChatMessage } from "./GuestChatsSidebar";
export { TranscriptFormatButtons, DownloadTranscriptButton } from "./captioner/CaptionerDialogs";
