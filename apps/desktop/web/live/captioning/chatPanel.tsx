// The one chat view of live sessions: the guest's chat with the captioner,
// and the captioner's conversation with one guest.
import { useEffect, useRef, useState } from "react";
import type * as Y from "yjs";
import { ArrowLeftIcon, CheckIcon, MessageSquareIcon, PencilIcon, SendIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { chatChannelName, chatChannelOf, type CaptionRole, type ChatMessage } from "./captionDoc";
import { useChatChannel } from "./chat";

export const MESSAGE_MAX = 500;
export const NAME_MAX = 30;

/** Local time of day, two-digit hour and minute, in the platform's own locale. */
export function formatChatTime(timestamp: number): string {
  const d = new Date(timestamp);
  if (!Number.isFinite(timestamp) || Number.isNaN(d.getTime())) return "—";
  return d.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

export interface ChatPanelProps {
  messages: readonly ChatMessage[];
  onSend: (text: string) => void;
  senderRole: CaptionRole;
  senderName: string;
  title?: string;
  onRename?: (name: string) => void;
  onBack?: () => void;
  onClose: () => void;
  sessionEnded?: boolean;
  /** The panel's accessible name, where it stands as a region of its own (the guest's sidebar). */
  label?: string;
  /** Placement classes from the page holding the panel (width, border, background). */
  className?: string;
}

export function ChatPanel({
  messages,
  onSend,
  senderRole,
  senderName,
  title,
  onRename,
  onBack,
  onClose,
  sessionEnded = false,
  label,
  className,
}: ChatPanelProps) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [renaming, setRenaming] = useState(false);
  const [nameText, setNameText] = useState(senderName);
  const endRef = useRef<HTMLDivElement | null>(null);
  const nameRef = useRef<HTMLInputElement | null>(null);
  const closedByEscape = useRef(false);

  useEffect(() => {
    if (!renaming) setNameText(senderName);
  }, [senderName, renaming]);

  useEffect(() => {
    endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [messages.length]);

  useEffect(() => {
    if (renaming) nameRef.current?.select();
  }, [renaming]);

  const commitRename = () => {
    if (closedByEscape.current) {
      closedByEscape.current = false;
      return;
    }
    const trimmed = nameText.trim();
    if (trimmed && onRename) onRename(trimmed);
    setRenaming(false);
  };

  const send = () => {
    if (!text.trim()) return;
    onSend(text);
    setText("");
  };

  const heading = (() => {
    if (title) return <span className="min-w-0 flex-1 truncate font-medium">{title}</span>;
    if (senderRole === "guest" && onRename) {
      if (renaming)
        return (
          <span className="flex min-w-0 flex-1 items-center gap-1">
            <input
              ref={nameRef}
              value={nameText}
              maxLength={NAME_MAX}
              aria-label={t("captioner.chat.renameSelf")}
              onChange={(e) => setNameText(e.target.value.slice(0, NAME_MAX))}
              onBlur={commitRename}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  commitRename();
                } else if (e.key === "Escape") {
                  e.preventDefault();
                  e.stopPropagation();
                  closedByEscape.current = true;
                  setRenaming(false);
                }
              }}
              className="min-w-0 flex-1 rounded border border-input bg-background px-2 py-1 text-sm"
            />
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={t("captioner.chat.confirmName")}
              onMouseDown={(e) => e.preventDefault()}
              onClick={commitRename}
            >
              <CheckIcon aria-hidden className="size-4" />
            </Button>
          </span>
        );
      return (
        <span className="flex min-w-0 flex-1 items-center gap-1">
          <span className="truncate font-medium">{senderName}</span>
          <Button
            size="icon-sm"
            variant="ghost"
            aria-label={t("captioner.chat.renameSelf")}
            onClick={() => {
              closedByEscape.current = false;
              setNameText(senderName);
              setRenaming(true);
            }}
          >
            <PencilIcon aria-hidden className="size-3.5" />
          </Button>
        </span>
      );
    }
    return <span className="min-w-0 flex-1 truncate font-medium">{t("captioner.chat.defaultTitle")}</span>;
  })();

  return (
    <section className={cn("flex h-full min-h-0 flex-col", className)} aria-label={label}>
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        {onBack ? (
          <Button size="icon-sm" variant="ghost" aria-label={t("captioner.chat.backToList")} onClick={onBack}>
            <ArrowLeftIcon aria-hidden className="size-4" />
          </Button>
        ) : (
          <MessageSquareIcon aria-hidden className="size-4 text-muted-foreground" />
        )}
        {heading}
        <Button size="icon-sm" variant="ghost" aria-label={t("captioner.closeChat")} onClick={onClose}>
          <XIcon aria-hidden className="size-4" />
        </Button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-3 py-2" data-testid="chat-messages" role="log">
        {messages.length === 0 ? (
          <p className="mt-8 text-center text-sm text-muted-foreground">
            {senderRole === "captioner" ? t("captioner.chat.noMessagesGuest") : t("captioner.chat.noMessagesForGuest")}
          </p>
        ) : (
          messages.map((m) => {
            const own = m.senderRole === senderRole && m.senderName === senderName;
            return (
              <div key={m.id} className={cn("mb-2 flex flex-col", own ? "items-end" : "items-start")}>
                <span className="mb-0.5 text-xs text-muted-foreground">
                  {own ? t("captioner.chat.you") : m.senderName} · {formatChatTime(m.timestamp)}
                </span>
                <p
                  data-own={own ? "true" : "false"}
                  className={cn(
                    "max-w-[88%] rounded-2xl px-3 py-1.5 text-sm break-words whitespace-pre-wrap",
                    own ? "rounded-br-sm bg-primary text-primary-foreground" : "rounded-bl-sm bg-muted text-foreground",
                  )}
                >
                  {m.text}
                </p>
              </div>
            );
          })
        )}
        <div ref={endRef} />
      </div>
      <footer className="border-t border-border px-3 py-2">
        {sessionEnded ? (
          <p className="text-center text-sm text-muted-foreground">{t("captioner.sessionEnded")}</p>
        ) : (
          <div className="flex items-center gap-2">
            <input
              value={text}
              maxLength={MESSAGE_MAX}
              placeholder={t("captioner.chat.typePlaceholder")}
              aria-label={t("captioner.chat.typePlaceholder")}
              onChange={(e) => setText(e.target.value.slice(0, MESSAGE_MAX))}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.shiftKey) {
                  e.preventDefault();
                  send();
                }
              }}
              className="min-w-0 flex-1 rounded-md border border-input bg-background px-3 py-1.5 text-sm"
            />
            <Button size="icon" aria-label={t("captioner.chat.sendMessage")} disabled={!text.trim()} onClick={send}>
              <SendIcon aria-hidden className="size-4" />
            </Button>
          </div>
        )}
      </footer>
    </section>
  );
}

export function CaptionerGuestConversation({
  ydoc,
  guestUuid,
  guestName,
  onBack,
  onClose,
  onMessagesChange,
}: {
  ydoc: Y.Doc;
  guestUuid: string;
  guestName: string;
  onBack: () => void;
  onClose: () => void;
  onMessagesChange: (uuid: string, count: number) => void;
}) {
  const { t } = useTranslation();
  const captionerName = t("captioner.chat.captionerName");
  const { messages, sendMessage } = useChatChannel(ydoc, chatChannelName(guestUuid), "captioner", captionerName);
  const report = useRef(onMessagesChange);
  report.current = onMessagesChange;
  useEffect(() => {
    report.current(guestUuid, messages.length);
  }, [guestUuid, messages.length]);
  return (
    <ChatPanel
      messages={messages}
      onSend={sendMessage}
      senderRole="captioner"
      senderName={captionerName}
      title={guestName}
      onBack={onBack}
      onClose={onClose}
    />
  );
}

/** The number of messages of each given channel, read again after every document update. */
export function useChatMessageCounts(ydoc: Y.Doc, uuids: readonly string[]): Map<string, number> {
  const latest = useRef(uuids);
  latest.current = uuids;
  const [counts, setCounts] = useState(() => countChannels(ydoc, uuids, new Map()));
  const key = uuids.join("\u0000");
  useEffect(() => {
    const refresh = () => setCounts((prev) => countChannels(ydoc, latest.current, prev));
    refresh();
    ydoc.on("update", refresh);
    return () => ydoc.off("update", refresh);
  }, [ydoc, key]);
  return counts;
}

/** A new map with each channel's length; channels that left the list keep their count. */
export function countChannels(ydoc: Y.Doc, uuids: readonly string[], prev: Map<string, number>): Map<string, number> {
  const next = new Map(prev);
  let changed = next.size !== prev.size;
  for (const uuid of uuids) {
    const n = chatChannelOf(ydoc, chatChannelName(uuid)).length;
    if (next.get(uuid) !== n) {
      next.set(uuid, n);
      changed = true;
    }
  }
  return changed ? next : prev;
}
