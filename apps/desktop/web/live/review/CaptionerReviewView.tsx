// The review of a finished live session: the audio, the captions read-only
// with their downloads, and every guest chat merged in time order.
import { useMemo, useRef, useState } from "react";
import {
  AudioLinesIcon,
  CalendarIcon,
  DownloadIcon,
  Loader2Icon,
  MessageSquareIcon,
  SettingsIcon,
  XIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { TooltipProvider } from "@shell/ui/tooltip";
import { currentAccessToken, useCaptionExport } from "../../notes";
import { useCaptionDoc } from "../captioning/useCaptionDoc";
import { formatChatTime } from "../captioning/chatPanel";
import { CaptionEditor, type CaptionEditorHandle } from "../captioning/editor/CaptionEditor";
import { PopoverButton } from "../guest/PopoverButton";
import { ReviewAudioPlayer } from "./ReviewAudioPlayer";
import { useMergedGuestChats } from "./useMergedGuestChats";

export interface CaptionerReviewViewProps {
  title: string;
  createdAt: string | null;
  audioUrl: string | null;
  collabServerUrl: string | null;
  loading: boolean;
  error: string | null;
  sessionId: string;
  onBack: () => void;
}

const label = "text-xs font-medium text-muted-foreground";

export function CaptionerReviewView(p: CaptionerReviewViewProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const { ydoc } = useCaptionDoc(p.collabServerUrl, p.sessionId, "captioner", currentAccessToken);
  const { allMessages, guests } = useMergedGuestChats(ydoc);
  const [chatOpen, setChatOpen] = useState(false);
  const [filter, setFilter] = useState<string | null>(null);
  const editorRef = useRef<CaptionEditorHandle | null>(null);
  const { handleDownloadPdf, handleDownloadDocx } = useCaptionExport(editorRef, p.sessionId);
  const shown = useMemo(
    () => (filter === null ? allMessages : allMessages.filter((m) => m.channelUuid === filter)),
    [allMessages, filter],
  );

  if (p.loading)
    return (
      <div className="flex h-full items-center justify-center">
        <Loader2Icon className="size-8 animate-spin text-muted-foreground" aria-hidden />
      </div>
    );
  if (p.error !== null)
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center">
        <p className="text-base font-semibold">{t("captioner.review.couldNotLoad")}</p>
        <p className="text-sm text-muted-foreground">{p.error}</p>
        <Button variant="outline" className="mt-2" onClick={p.onBack}>
          {t("captioner.review.backToDashboard")}
        </Button>
      </div>
    );

  return (
    <TooltipProvider delayDuration={400}>
      <div className="flex h-full min-h-0 flex-col">
        <ReviewAudioPlayer
          title={p.title}
          audioUrl={p.audioUrl}
          onBack={p.onBack}
          chatOpen={chatOpen}
          messageCount={allMessages.length}
          onChatToggle={() => setChatOpen((o) => !o)}
        />
        <div className="flex min-h-0 flex-1">
          <aside className="w-64 shrink-0 overflow-y-auto border-r p-4 xl:w-72">
            <p className={label}>{t("captioner.review.sessionTitle")}</p>
            <p className="mt-0.5 text-sm font-medium break-words">{p.title}</p>
            <hr className="my-3" />
            <p className={label}>{t("captioner.review.sessionType")}</p>
            <p className="mt-0.5 flex items-center gap-1.5 text-sm">
              <AudioLinesIcon className="size-4" aria-hidden />
              {t("captioner.review.sessionTypeLive")}
            </p>
            {p.createdAt && (
              <div data-created>
                <p className={cn(label, "mt-3")}>{t("captioner.review.created")}</p>
                <p className="mt-0.5 flex items-center gap-1.5 text-sm">
                  <CalendarIcon className="size-4" aria-hidden />
                  {formatDateTime(p.createdAt, dateFormat)}
                </p>
              </div>
            )}
          </aside>
          <section className="flex min-w-0 flex-1 flex-col">
            <div className="flex items-center justify-between border-b px-4 py-2">
              <h2 className="text-sm font-semibold">{t("captioner.review.transcript")}</h2>
              <PopoverButton
                label={t("captioner.review.transcriptOptions")}
                tooltip={t("captioner.review.transcriptOptions")}
                className="size-8"
                button={<SettingsIcon className="size-4" aria-hidden />}
                content={{ align: "end", className: "w-56 p-1.5" }}
              >
                {[
                  [t("captioner.review.downloadPdf"), handleDownloadPdf],
                  [t("captioner.review.downloadWord"), () => void handleDownloadDocx()],
                ].map(([text, run]) => (
                  <button
                    key={text as string}
                    type="button"
                    onClick={run as () => void}
                    className="flex w-full items-center gap-2 rounded-md px-2.5 py-1.5 text-left text-sm hover:bg-muted"
                  >
                    <DownloadIcon className="size-4" aria-hidden />
                    {text as string}
                  </button>
                ))}
              </PopoverButton>
            </div>
            <CaptionEditor editable={false} ref={editorRef} ydoc={ydoc} className="min-h-0 flex-1" />
          </section>
          {chatOpen && (
            <aside className="flex w-80 shrink-0 flex-col border-l" aria-label={t("captioner.review.sessionChat")}>
              <div className="flex items-center gap-2 border-b px-3 py-2">
                <MessageSquareIcon className="size-4 text-muted-foreground" aria-hidden />
                <span className="flex-1 text-sm font-semibold">{t("captioner.review.sessionChat")}</span>
                <button
                  type="button"
                  aria-label={t("captioner.closeChat")}
                  onClick={() => setChatOpen(false)}
                  className="rounded p-1 hover:bg-muted"
                >
                  <XIcon className="size-4" aria-hidden />
                </button>
              </div>
              {guests.length > 1 && (
                <div className="flex flex-wrap gap-1.5 border-b px-3 py-2" data-guest-chips>
                  {[{ uuid: null as string | null, name: t("captioner.review.allGuests") }, ...guests].map((g) => (
                    <button
                      key={g.uuid ?? ""}
                      type="button"
                      aria-pressed={filter === g.uuid}
                      onClick={() => setFilter(g.uuid)}
                      className={cn(
                        "max-w-32 truncate rounded-full border px-2.5 py-0.5 text-xs hover:bg-muted",
                        filter === g.uuid && "border-primary bg-primary/15 text-primary",
                      )}
                    >
                      {g.name}
                    </button>
                  ))}
                </div>
              )}
              <div className="min-h-0 flex-1 overflow-y-auto px-3 py-3" role="log">
                {shown.length === 0 ? (
                  <p className="mt-8 text-center text-sm text-muted-foreground">{t("captioner.review.noMessages")}</p>
                ) : (
                  <ul className="flex flex-col gap-3">
                    {shown.map((m) => {
                      const mine = m.senderRole === "captioner";
                      return (
                        <li key={m.id} className={cn("flex flex-col", mine ? "items-end" : "items-start")}>
                          <span className="mb-0.5 text-xs text-muted-foreground">
                            {mine ? t("captioner.review.you") : m.senderName} · {formatChatTime(m.timestamp)}
                          </span>
                          <span
                            className={cn(
                              "max-w-[88%] rounded-2xl px-3 py-1.5 text-sm break-words whitespace-pre-wrap",
                              mine ? "bg-primary text-primary-foreground" : "bg-muted text-foreground",
                            )}
                          >
                            {m.text}
                          </span>
                        </li>
                      );
                    })}
                  </ul>
                )}
              </div>
              <p className="border-t px-3 py-2 text-center text-sm text-muted-foreground">
                {t("captioner.sessionEnded")}
              </p>
            </aside>
          )}
        </div>
      </div>
    </TooltipProvider>
  );
}
