// The captioner's working screen for one session. The page owns everything
// that reaches outside (document, recorder, speech, upload); the view lays
// the screen out and keeps display state only.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import type * as Y from "yjs";
import {
  CheckIcon,
  CloudOffIcon,
  CopyIcon,
  InfoIcon,
  MessageSquareIcon,
  Minimize2Icon,
  SlidersHorizontalIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useTourContext } from "@shell/onboarding/tourContext";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { AudioLevelVisualiser } from "../../../media/meters/AudioLevelVisualiser";
import type { LevelSource } from "../../../media/meters/levelFeed";
import { type AudioInputDevice } from "../../../media/devices/inputDevices";
import { type AudioInputStatus } from "../../../media/devices/useAudioInputDevices";
import {
  CAPTIONER_AUTO_SCROLL_KEY,
  CAPTIONER_FONT_SIZE_KEY,
  captionFontSizes,
  type CaptionSizeClass,
} from "../../../media/captions/captionVocabulary";
import { chatChannelName, chatChannelOf } from "../captionDoc";
import { useGuestRegistry, type GuestRow } from "../chat";
import { CaptionEditor, type CaptionEditorHandle } from "../editor/CaptionEditor";
import { useCaptionDisplayPrefs } from "../editor/useCaptionDisplayPrefs";
import { GuestChatsSidebar, badgeText } from "../GuestChatsSidebar";
import { CaptionerControls, SideTooltip, type CaptionState } from "./CaptionerControls";
import {
  AwaitingSyncOverlay,
  DownloadTranscriptButton,
  EndSessionDialog,
  LeaveSessionDialog,
  NoAudioOverlay,
  UploadStatusOverlay,
  type LeaveReason,
  type UploadProgress,
} from "./CaptionerDialogs";
import { SessionInfoLine } from "../../SessionInfoLine";
import type { CaptionerSessionInfo } from "../../sessionTime";
import { useCaptionerHotkeys } from "./useCaptionerHotkeys";

export const COPIED_MS = 2000;
const GUEST_LINK_HINT_ID = "captioner-guest-link-hint";
export const TICK_MS = 1000;

/** Messages of the guests present now, over their chat arrays. */
export function useTotalGuestMessages(ydoc: Y.Doc, guests: GuestRow[]): number {
  const key = guests.map((g) => g.uuid).join("\u0000");
  // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed by the guests' ids, not the array's identity
  const uuids = useMemo(() => guests.map((g) => g.uuid), [key]);
  const count = useCallback(
    () => uuids.reduce((sum, uuid) => sum + chatChannelOf(ydoc, chatChannelName(uuid)).length, 0),
    [ydoc, uuids],
  );
  const [total, setTotal] = useState(count);
  useEffect(() => {
    setTotal(count());
    const arrays = uuids.map((uuid) => chatChannelOf(ydoc, chatChannelName(uuid)));
    const onChange = () => setTotal(count());
    arrays.forEach((a) => a.observe(onChange));
    return () => arrays.forEach((a) => a.unobserve(onChange));
  }, [ydoc, uuids, count]);
  return total;
}

export interface CaptionerViewProps {
  sessionTitle?: string;
  sessionInfo?: CaptionerSessionInfo;
  /** Null when this build has no address guests could open. */
  guestUrl: string | null;
  ydoc: Y.Doc;
  editorRef: RefObject<CaptionEditorHandle | null> | ((handle: CaptionEditorHandle | null) => void);
  captionPartial: string;
  captionState: CaptionState;
  liveCaptionConnecting: boolean;
  isConnected: boolean;
  analyserNode: LevelSource | null;
  languageCode: string;
  onLanguageChange: (code: string) => void;
  audioInputDevices: AudioInputDevice[];
  selectedInputDeviceId: string;
  inputDeviceStatus: AudioInputStatus;
  onInputDeviceChange: (deviceId: string) => void;
  isSessionExpired: boolean;
  hasExistingContent: boolean;
  onStart: () => void;
  onPause: () => void;
  onResume: () => void;
  onEnd: () => void;
  insertCaptionerTag: (label: string) => void;
  showEndModal: boolean;
  onCloseModal: () => void;
  isSessionActive: boolean;
  onSubmitSession: () => void;
  isSubmitting: boolean;
  uploadError: boolean;
  uploadProgress: UploadProgress;
  onRetryUpload: () => void;
  /** The recorder gave no audio at the last submission. */
  noAudio?: boolean;
  onRecordAgain?: () => void;
  /** The audio is uploaded and the last captions have not reached the server. */
  awaitingSync?: boolean;
  /** Captions, chat or the end mark the server has not confirmed. */
  hasPendingChanges?: boolean;
  onBackToDashboard?: () => void;
  showNavBlocker: boolean;
  navBlockReason?: LeaveReason;
  onNavProceed: () => void;
  onNavCancel: () => void;
  onDownloadPdf: () => void;
  onDownloadDocx: () => void;
}

const HeaderTooltip = (p: { label: string; children: React.ReactElement }) => (
  <SideTooltip side="bottom" sideOffset={4} {...p} />
);

export interface CaptionerHeaderProps {
  sessionTitle?: string;
  sessionInfo?: CaptionerSessionInfo;
  isConnected: boolean;
  copied: boolean;
  onCopyGuestLink: () => void;
  /** No guest address in this build: the copy button says so and does nothing. */
  guestLinkUnavailable?: boolean;
  chatOpen: boolean;
  unreadCount: number;
  onChatOpen: () => void;
  onChatClose: () => void;
  fontSize: CaptionSizeClass;
  setFontSize: (size: CaptionSizeClass) => void;
  autoScroll: boolean;
  toggleAutoScroll: () => void;
  onEnterPresentationMode: () => void;
  onDownloadPdf: () => void;
  onDownloadDocx: () => void;
}

export function CaptionerHeader(p: CaptionerHeaderProps) {
  const { t } = useTranslation();
  const chatLabel = p.chatOpen ? t("captioner.closeChat") : t("captioner.openChat");
  const [settingsOpen, setSettingsOpen] = useState(false);
  return (
    <TooltipProvider delayDuration={400}>
      <header className="flex flex-wrap items-center gap-3 border-b border-border px-4 py-3">
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-lg font-semibold">{p.sessionTitle || t("captioner.title")}</h1>
          <SessionInfoLine info={p.sessionInfo} fallback={p.sessionTitle ? t("captioner.title") : undefined} />
        </div>
        <span className="flex items-center gap-1.5 text-sm text-muted-foreground" data-testid="caption-doc-status">
          <span
            aria-hidden
            className={cn("size-2 rounded-full", p.isConnected ? "bg-status-success" : "bg-muted-foreground/50")}
          />
          {p.isConnected ? t("captioner.statusSyncing") : t("captioner.statusOffline")}
        </span>
        <span aria-hidden className="h-5 w-px bg-border" />
        <HeaderTooltip
          label={p.guestLinkUnavailable ? t("captioner.guestLinkUnavailable") : t("captioner.copyLinkTooltip")}
        >
          <Button
            variant="outline"
            size="sm"
            aria-disabled={p.guestLinkUnavailable || undefined}
            aria-describedby={p.guestLinkUnavailable ? GUEST_LINK_HINT_ID : undefined}
            className={cn(p.guestLinkUnavailable && "cursor-not-allowed opacity-60")}
            onClick={() => {
              if (!p.guestLinkUnavailable) p.onCopyGuestLink();
            }}
          >
            {p.copied ? (
              <CheckIcon aria-hidden className="size-4 text-status-success" />
            ) : (
              <CopyIcon aria-hidden className="size-4" />
            )}
            {p.copied ? t("captioner.copied") : t("captioner.copyGuestLink")}
          </Button>
        </HeaderTooltip>
        {p.guestLinkUnavailable && (
          <span id={GUEST_LINK_HINT_ID} className="sr-only">
            {t("captioner.guestLinkUnavailable")}
          </span>
        )}
        <DownloadTranscriptButton
          onPdf={p.onDownloadPdf}
          onDocx={p.onDownloadDocx}
          side="bottom"
          align="end"
          className="h-8"
        />
        <HeaderTooltip label={p.chatOpen ? t("captioner.closeChat") : t("captioner.chatWithGuests")}>
          <Button
            variant="outline"
            size="icon"
            aria-label={chatLabel}
            aria-pressed={p.chatOpen}
            className={cn("relative", p.chatOpen && "bg-primary/10 text-primary")}
            onClick={p.chatOpen ? p.onChatClose : p.onChatOpen}
          >
            <MessageSquareIcon aria-hidden className="size-4" />
            {p.unreadCount > 0 && (
              <span
                data-testid="chat-badge"
                className="absolute -top-1.5 -right-1.5 min-w-5 rounded-full bg-primary px-1 text-xs text-primary-foreground"
              >
                {badgeText(p.unreadCount, 9)}
              </span>
            )}
          </Button>
        </HeaderTooltip>
        <span aria-hidden className="h-5 w-px bg-border" />
        <Popover open={settingsOpen} onOpenChange={setSettingsOpen}>
          <HeaderTooltip label={t("captioner.settings")}>
            <PopoverTrigger>
              <Button variant="outline" size="icon" aria-label={t("captioner.settings")}>
                <SlidersHorizontalIcon aria-hidden className="size-4" />
              </Button>
            </PopoverTrigger>
          </HeaderTooltip>
          <PopoverContent side="bottom" align="end" sideOffset={8} className="w-64">
            <p className="mb-2 text-xs font-semibold text-muted-foreground">{t("captioner.fontSizeAriaLabel")}</p>
            <div role="group" aria-label={t("captioner.fontSizeAriaLabel")} className="mb-3 flex gap-1">
              {captionFontSizes
                .filter((s) => s.choice)
                .map((s, i) => (
                  <HeaderTooltip key={s.sizeClass} label={t(s.choice!.titleKey)}>
                    <Button
                      variant={p.fontSize === s.sizeClass ? "default" : "outline"}
                      aria-label={t(s.choice!.titleKey)}
                      aria-pressed={p.fontSize === s.sizeClass}
                      onClick={() => p.setFontSize(s.sizeClass)}
                      style={{ fontSize: `${0.875 + i * 0.25}rem` }}
                    >
                      {s.choice!.label}
                    </Button>
                  </HeaderTooltip>
                ))}
            </div>
            <Button
              variant="ghost"
              aria-pressed={p.autoScroll}
              className="mb-2 w-full justify-between"
              onClick={p.toggleAutoScroll}
            >
              <span>{t("captioner.autoScroll")}</span>
              <span className="text-muted-foreground">
                {p.autoScroll ? t("captioner.autoScrollOn") : t("captioner.autoScrollOff")}
              </span>
            </Button>
            <div className="my-2 h-px bg-border" />
            <Button
              variant="outline"
              className="w-full"
              onClick={() => {
                // The popover's trigger goes out of sight with the main column.
                setSettingsOpen(false);
                p.onEnterPresentationMode();
              }}
            >
              {t("captioner.enterPresentationMode")}
            </Button>
          </PopoverContent>
        </Popover>
      </header>
    </TooltipProvider>
  );
}

/** The control bar with its own one-second tick, so the tick redraws only the bar. */
const TickingControls = memo(function TickingControls(
  props: Omit<React.ComponentProps<typeof CaptionerControls>, "elapsedSec">,
) {
  const [elapsed, setElapsed] = useState(0);
  const { captionState } = props;
  useEffect(() => {
    if (captionState === "idle") setElapsed(0);
    if (captionState !== "running") return;
    const id = setInterval(() => setElapsed((s) => s + 1), TICK_MS);
    return () => clearInterval(id);
  }, [captionState]);
  return <CaptionerControls {...props} elapsedSec={elapsed} />;
});

export function CaptionerView(p: CaptionerViewProps) {
  const { t } = useTranslation();
  const tour = useTourContext();
  const [copied, setCopied] = useState(false);
  const [chatOpen, setChatOpen] = useState(false);
  const [presentation, setPresentation] = useState(false);
  const [seenMessages, setSeenMessages] = useState(0);
  const prefs = useCaptionDisplayPrefs(CAPTIONER_FONT_SIZE_KEY, CAPTIONER_AUTO_SCROLL_KEY);
  const guests = useGuestRegistry(p.ydoc);
  const totalMessages = useTotalGuestMessages(p.ydoc, guests);
  const unreadCount = chatOpen ? 0 : Math.max(0, totalMessages - seenMessages);

  const handle = useRef<CaptionEditorHandle | null>(null);
  const outerRef = useRef(p.editorRef);
  outerRef.current = p.editorRef;
  const bindEditor = useCallback((h: CaptionEditorHandle | null) => {
    handle.current = h;
    const outer = outerRef.current;
    if (typeof outer === "function") outer(h);
    else outer.current = h;
  }, []);

  const autoScroll = useRef(prefs.autoScroll);
  autoScroll.current = prefs.autoScroll;
  const onEditorUpdate = useCallback(() => {
    if (autoScroll.current) handle.current?.scrollToBottom();
  }, []);
  useEffect(() => {
    if (prefs.autoScroll && p.captionPartial) handle.current?.scrollToBottom();
  }, [p.captionPartial, prefs.autoScroll]);

  const openChat = () => {
    setChatOpen(true);
    setSeenMessages(totalMessages);
  };
  const closeChat = useCallback(() => {
    setChatOpen(false);
    setSeenMessages(totalMessages);
  }, [totalMessages]);

  const copyGuestLink = async () => {
    if (p.guestUrl === null) return;
    try {
      await navigator.clipboard.writeText(p.guestUrl);
      setCopied(true);
      setTimeout(() => setCopied(false), COPIED_MS);
    } catch {
      // A refused write changes nothing.
    }
  };

  const overlaid = p.isSubmitting || p.uploadError || !!p.noAudio || !!p.awaitingSync;
  const presentationRef = useRef(presentation);
  presentationRef.current = presentation;
  useCaptionerHotkeys({
    enabled: !tour.running,
    onTag: p.insertCaptionerTag,
    onEscape: () => {
      if (!presentationRef.current) return false;
      setPresentation(false);
      return true;
    },
  });

  return (
    <div className="flex h-full min-h-0 w-full">
      <div
        className={cn("flex min-h-0 min-w-0 flex-1 flex-col", presentation && "hidden")}
        aria-hidden={presentation}
        // Under an overlay the screen takes no clicks or keys.
        inert={overlaid}
      >
        <CaptionerHeader
          sessionTitle={p.sessionTitle}
          sessionInfo={p.sessionInfo}
          isConnected={p.isConnected}
          copied={copied}
          onCopyGuestLink={() => void copyGuestLink()}
          guestLinkUnavailable={p.guestUrl === null}
          chatOpen={chatOpen}
          unreadCount={unreadCount}
          onChatOpen={openChat}
          onChatClose={closeChat}
          fontSize={prefs.fontSize}
          setFontSize={prefs.setFontSize}
          autoScroll={prefs.autoScroll}
          toggleAutoScroll={prefs.toggleAutoScroll}
          onEnterPresentationMode={() => setPresentation(true)}
          onDownloadPdf={p.onDownloadPdf}
          onDownloadDocx={p.onDownloadDocx}
        />
        {p.hasPendingChanges && !p.isConnected && (
          <div
            role="status"
            data-testid="unsynced-notice"
            className="flex items-center gap-2 border-b border-border bg-status-warning/15 px-4 py-2 text-xs"
          >
            <CloudOffIcon aria-hidden className="size-4 shrink-0 text-status-warning-foreground" />
            {t("captioner.unsyncedNotice")}
          </div>
        )}
        <div role="note" className="flex items-center gap-2 border-b border-border bg-muted/40 px-4 py-2 text-xs">
          <InfoIcon aria-hidden className="size-4 shrink-0 text-status-info" />
          {t("recording.captionsMicOnlyNote")}
        </div>
        <div className="flex min-h-0 flex-1 flex-col">
          <CaptionEditor
            ref={bindEditor}
            ydoc={p.ydoc}
            fontSize={prefs.fontSize}
            partialText={p.captionPartial || undefined}
            onUpdate={onEditorUpdate}
            className="min-h-0 flex-1"
          />
          {p.liveCaptionConnecting && p.captionState === "running" && (
            <p className="px-4 pb-2 text-sm text-muted-foreground italic">{t("captioner.connectingToCaption")}</p>
          )}
        </div>
        <div className="h-16 border-t border-border">
          <AudioLevelVisualiser analyserNode={p.captionState === "running" ? p.analyserNode : null} />
        </div>
        <TickingControls
          captionState={p.captionState}
          liveCaptionConnecting={p.liveCaptionConnecting}
          languageCode={p.languageCode}
          onLanguageChange={p.onLanguageChange}
          audioInputDevices={p.audioInputDevices}
          selectedInputDeviceId={p.selectedInputDeviceId}
          inputDeviceStatus={p.inputDeviceStatus}
          onInputDeviceChange={p.onInputDeviceChange}
          onStart={p.onStart}
          onPause={p.onPause}
          onResume={p.onResume}
          onEnd={p.onEnd}
          insertCaptionerTag={p.insertCaptionerTag}
          guestCount={guests.length}
          isSessionExpired={p.isSessionExpired}
          hasExistingContent={p.hasExistingContent}
        />
      </div>
      {chatOpen && !presentation && <GuestChatsSidebar ydoc={p.ydoc} onClose={closeChat} />}
      {presentation && (
        <div
          role="dialog"
          aria-label={t("captioner.presentationModeLabel")}
          className="fixed inset-0 z-100 flex flex-col bg-background"
        >
          <div className="flex items-center justify-between border-b border-border px-4 py-2">
            <span className="text-sm font-medium text-muted-foreground">{t("captioner.presentationModeLabel")}</span>
            <TooltipProvider delayDuration={400}>
              <Tooltip>
                <TooltipTrigger asChild>
                  <Button
                    variant="outline"
                    aria-label={t("captioner.exitPresentationModeAriaLabel")}
                    onClick={() => setPresentation(false)}
                  >
                    <Minimize2Icon aria-hidden className="size-4" />
                    {t("captioner.exitPresentationMode")}
                  </Button>
                </TooltipTrigger>
                <TooltipContent side="bottom" sideOffset={4}>
                  {t("captioner.exitPresentationModeTooltip")}
                </TooltipContent>
              </Tooltip>
            </TooltipProvider>
          </div>
          <CaptionEditor ydoc={p.ydoc} editable={false} fontSize="text-5xl" className="min-h-0 flex-1 leading-tight" />
        </div>
      )}
      <LeaveSessionDialog
        open={p.showNavBlocker}
        reason={p.navBlockReason}
        onProceed={p.onNavProceed}
        onCancel={p.onNavCancel}
      />
      {(p.isSubmitting || p.uploadError) && (
        <UploadStatusOverlay
          error={p.uploadError}
          uploadProgress={p.uploadProgress}
          onRetry={p.onRetryUpload}
          onDownloadPdf={p.onDownloadPdf}
          onDownloadDocx={p.onDownloadDocx}
          onBackToDashboard={p.onBackToDashboard}
        />
      )}
      {p.noAudio && !p.isSubmitting && (
        <NoAudioOverlay
          onRecordAgain={p.onRecordAgain ?? (() => {})}
          onDownloadPdf={p.onDownloadPdf}
          onDownloadDocx={p.onDownloadDocx}
        />
      )}
      {p.awaitingSync && (
        <AwaitingSyncOverlay
          isConnected={p.isConnected}
          onDownloadPdf={p.onDownloadPdf}
          onDownloadDocx={p.onDownloadDocx}
          onBackToDashboard={p.onBackToDashboard}
        />
      )}
      <EndSessionDialog
        open={p.showEndModal && !p.isSubmitting}
        onOpenChange={(open) => {
          if (!open) p.onCloseModal();
        }}
        isSessionActive={p.isSessionActive}
        onSubmit={p.onSubmitSession}
        onDownloadPdf={p.onDownloadPdf}
        onDownloadDocx={p.onDownloadDocx}
      />
    </div>
  );
}
