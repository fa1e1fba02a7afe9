// Everything a guest of a live session sees: the captions with the partial
// line, the connection, who is watching, the private chat with the
// captioner, downloads, display options and presentation mode.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { DownloadIcon, MessageCircleIcon, SlidersHorizontalIcon, UsersIcon } from "lucide-react";
import type * as Y from "yjs";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { useCaptionExport } from "../../notes";
import { chatChannelName } from "../captioning/captionDoc";
import { useChatChannel, useGuestIdentity, useGuestSend } from "../captioning/chat";
import { ChatPanel } from "../captioning/chatPanel";
import { GuestCaptionSettings } from "./GuestCaptionSettings";
import { PopoverButton, TooltipButton } from "./PopoverButton";
import { CaptionEditor, type CaptionEditorHandle } from "../captioning/editor/CaptionEditor";
import { useCaptionDisplayPrefs } from "../captioning/editor/useCaptionDisplayPrefs";
import { SessionInfoLine } from "../SessionInfoLine";
import type { CaptionerSessionInfo } from "../sessionTime";
import { GUEST_AUTO_SCROLL_KEY, GUEST_FONT_SIZE_KEY, guestDisplayStyle, useGuestTextStyle } from "./displayChoices";
import { unreadBadge, useEndTimePassed, useGuestSessionState, viewersLine } from "./sessionState";

export interface GuestCaptionViewerProps {
  sessionId: string;
  ydoc: Y.Doc;
  isConnected: boolean;
  sessionTitle?: string;
  endTime?: string | null;
  sessionInfo?: CaptionerSessionInfo;
}

/** "PDF" and "Word (.docx)", the two transcript formats. */
export function TranscriptFormatButtons({ onPdf, onDocx }: { onPdf: () => void; onDocx: () => void }) {
  const row = "flex w-full items-center gap-2 rounded-md px-2.5 py-1.5 text-left text-sm hover:bg-muted";
  return (
    <div className="flex flex-col gap-1">
      <button type="button" className={row} onClick={onPdf}>
        <DownloadIcon className="size-4" aria-hidden /> PDF
      </button>
      <button type="button" className={row} onClick={onDocx}>
        <DownloadIcon className="size-4" aria-hidden /> Word (.docx)
      </button>
    </div>
  );
}

export function GuestCaptionViewer({
  sessionId,
  ydoc,
  isConnected,
  sessionTitle,
  endTime,
  sessionInfo,
}: GuestCaptionViewerProps) {
  const { t } = useTranslation();
  const state = useGuestSessionState(ydoc);
  const endPassed = useEndTimePassed(endTime);
  const sessionEnded = state.ended || endPassed;
  const prefs = useCaptionDisplayPrefs(GUEST_FONT_SIZE_KEY, GUEST_AUTO_SCROLL_KEY);
  const textStyle = useGuestTextStyle();
  const identity = useGuestIdentity(ydoc);
  const channel = useChatChannel(ydoc, chatChannelName(identity.uuid), "guest", identity.name);
  const send = useGuestSend(ydoc, identity);
  const [chatOpen, setChatOpen] = useState(false);
  const [seen, setSeen] = useState(0);
  const [presenting, setPresenting] = useState(false);
  const normalRef = useRef<CaptionEditorHandle | null>(null);
  const presentRef = useRef<CaptionEditorHandle | null>(null);
  const { handleDownloadPdf, handleDownloadDocx } = useCaptionExport(normalRef, sessionId);
  const tourRunning = useOnboardingStore((s) => s.running);
  const title = sessionTitle || t("guestCaption.liveCaption");
  const count = channel.messages.length;
  // Seen follows the count while the chat is open, so presentation mode with the chat open adds no unread.
  useEffect(() => {
    if (chatOpen) setSeen(count);
  }, [chatOpen, count]);
  const unread = chatOpen ? 0 : Math.max(0, count - seen);
  const style = useMemo(
    () => guestDisplayStyle(textStyle.fontColorId, textStyle.fontFamilyId, textStyle.fontBold),
    [textStyle.fontColorId, textStyle.fontFamilyId, textStyle.fontBold],
  );

  const toggleChat = useCallback(() => {
    setSeen(count);
    setChatOpen((o) => !o);
  }, [count]);
  const closeChat = useCallback(() => {
    setSeen(count);
    setChatOpen(false);
  }, [count]);

  useEffect(() => {
    if (!presenting || tourRunning) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      setPresenting(false);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [presenting, tourRunning]);

  const autoScroll = prefs.autoScroll;
  const onNormalUpdate = useCallback(() => {
    if (autoScroll) normalRef.current?.scrollToBottom();
  }, [autoScroll]);
  const onPresentUpdate = useCallback(() => {
    if (autoScroll) presentRef.current?.scrollToBottom();
  }, [autoScroll]);
  useEffect(() => {
    if (autoScroll && state.partial) normalRef.current?.scrollToBottom();
  }, [autoScroll, state.partial]);

  const viewers = viewersLine(t, state.captionerPresent, state.guestCount);
  const badge = unreadBadge(unread);

  return (
    <TooltipProvider delayDuration={400}>
      <div
        className={cn("h-dvh w-full bg-background text-foreground", presenting ? "hidden" : "flex")}
        data-guest-normal
      >
        <div className="flex min-w-0 flex-1 flex-col">
          <header className="flex items-center gap-3 border-b px-4 py-2.5">
            <div className="min-w-0 flex-1">
              <h1 className="truncate text-base font-semibold">{title}</h1>
              <SessionInfoLine info={sessionInfo} />
            </div>
            <span className="flex items-center gap-1.5 text-xs text-muted-foreground" role="status">
              <span
                className={cn("size-2 rounded-full", isConnected ? "bg-emerald-500" : "bg-muted-foreground/50")}
                aria-hidden
              />
              {isConnected ? t("guestCaption.connected") : t("guestCaption.connecting")}
            </span>
            <span className="h-5 w-px bg-border" aria-hidden />
            <PopoverButton
              tooltip={t("guestCaption.downloadTooltip")}
              className="gap-1.5 px-2 text-sm"
              button={
                <>
                  <DownloadIcon className="size-4" aria-hidden />
                  {t("guestCaption.download")}
                </>
              }
              content={{ align: "end", className: "w-56 p-1.5" }}
            >
              <TranscriptFormatButtons onPdf={handleDownloadPdf} onDocx={() => void handleDownloadDocx()} />
            </PopoverButton>
            <TooltipButton
              className="h-8 w-auto gap-1.5 px-2"
              label={chatOpen ? t("captioner.closeChat") : t("captioner.openChat")}
              tooltip={chatOpen ? t("captioner.closeChat") : t("guestCaption.chatWithCaptioner")}
              pressed={chatOpen}
              onClick={toggleChat}
            >
              <MessageCircleIcon className="size-4" aria-hidden />
              {badge && (
                <span
                  data-unread
                  className="absolute -top-1 -right-1 min-w-4 rounded-full bg-primary px-1 text-[10px] leading-4 text-primary-foreground"
                >
                  {badge}
                </span>
              )}
            </TooltipButton>
            <span className="h-5 w-px bg-border" aria-hidden />
            <PopoverButton
              label={t("captioner.settings")}
              tooltip={t("captioner.settings")}
              className="px-2"
              button={<SlidersHorizontalIcon className="size-4" aria-hidden />}
              content={{ align: "end", className: "w-56" }}
            >
              <GuestCaptionSettings {...prefs} {...textStyle} onEnterPresentationMode={() => setPresenting(true)} />
            </PopoverButton>
          </header>
          <main className="flex min-h-0 flex-1 flex-col">
            {!isConnected && (
              <p className="px-4 pt-3 text-center text-sm text-muted-foreground">
                {t("guestCaption.connectingToSession")}
              </p>
            )}
            <CaptionEditor
              editable={false}
              ref={normalRef}
              ydoc={ydoc}
              partialText={state.partial}
              fontSize={prefs.fontSize}
              style={style}
              onUpdate={onNormalUpdate}
              className="min-h-0 flex-1"
            />
          </main>
          <footer className="flex items-center justify-between border-t px-4 py-1.5 text-xs text-muted-foreground">
            <span>{t("guestCaption.brandingLabel")}</span>
            {viewers && (
              <span className="flex items-center gap-1.5" data-viewers>
                <UsersIcon className="size-3.5" aria-hidden />
                {viewers}
              </span>
            )}
          </footer>
        </div>
        {chatOpen && !presenting && (
          <ChatPanel
            messages={channel.messages}
            onSend={send}
            senderRole="guest"
            senderName={identity.name}
            onRename={identity.rename}
            onClose={closeChat}
            sessionEnded={sessionEnded}
            label={t("captioner.chat.defaultTitle")}
            className="w-80 shrink-0 border-l bg-background"
          />
        )}
      </div>
      {presenting && (
        <div
          role="dialog"
          aria-modal="true"
          aria-label={t("captioner.presentationModeLabel")}
          className="fixed inset-0 z-50 flex flex-col bg-background"
        >
          <div className="flex items-center gap-3 border-b px-4 py-2">
            <h2 className="min-w-0 flex-1 truncate text-base font-semibold">{title}</h2>
            <Tooltip>
              <TooltipTrigger asChild>
                <button
                  type="button"
                  aria-label={t("captioner.exitPresentationModeAriaLabel")}
                  onClick={() => setPresenting(false)}
                  className="rounded-md border px-3 py-1 text-sm hover:bg-muted"
                >
                  {t("guestCaption.exitButton")}
                </button>
              </TooltipTrigger>
              <TooltipContent side="bottom">{t("guestCaption.exitPresentationTooltip")}</TooltipContent>
            </Tooltip>
          </div>
          <CaptionEditor
            editable={false}
            ref={presentRef}
            ydoc={ydoc}
            partialText={state.partial}
            fontSize="text-5xl"
            style={style}
            onUpdate={onPresentUpdate}
            className="min-h-0 flex-1"
          />
        </div>
      )}
    </TooltipProvider>
  );
}
