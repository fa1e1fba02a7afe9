// The guest's conversation with the captioner: the channel's messages, the
// guest's own name with a rename, and the send box or the ended notice.
import { useEffect, useRef, useState } from "react";
import { CheckIcon, MessageSquareIcon, PencilIcon, SendIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatTime } from "@shell/lib/format";
import type { ChatMessage } from "../captioning/captionDoc";

const MESSAGE_MAX = 500;
const NAME_MAX = 30;

/** The time of day with two-digit hour and minute; nothing for a time that is not one. */
export function chatTimeOf(timestamp: number): string {
  const d = new Date(timestamp);
  return Number.isNaN(d.getTime()) ? "" : formatTime(d);
}

export interface GuestChatPanelProps {
  messages: readonly ChatMessage[];
  onSend: (text: string) => void;
  senderName: string;
  onRename: (name: string) => void;
  onClose: () => void;
  sessionEnded: boolean;
}

export function GuestChatPanel({ messages, onSend, senderName, onRename, onClose, sessionEnded }: GuestChatPanelProps) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [renaming, setRenaming] = useState(false);
  const [draftName, setDraftName] = useState(senderName);
  const endRef = useRef<HTMLDivElement>(null);
  const nameRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!renaming) setDraftName(senderName);
  }, [senderName, renaming]);
  useEffect(() => {
    endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [messages.length]);
  useEffect(() => {
    if (renaming) nameRef.current?.select();
  }, [renaming]);

  const commitName = () => {
    const trimmed = draftName.trim();
    if (trimmed) onRename(trimmed);
    setRenaming(false);
  };
  const send = () => {
    if (!text.trim()) return;
    onSend(text);
    setText("");
  };

  return (
    <aside
      className="flex h-full w-80 shrink-0 flex-col border-l bg-background"
      aria-label={t("captioner.chat.defaultTitle")}
    >
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <MessageSquareIcon className="size-4 shrink-0 text-muted-foreground" aria-hidden />
        {renaming ? (
          <>
            <input
              ref={nameRef}
              value={draftName}
              maxLength={NAME_MAX}
              onChange={(e) => setDraftName(e.target.value)}
              onBlur={commitName}
              onKeyDown={(e) => {
                if (e.key === "Enter") commitName();
                if (e.key === "Escape") {
                  e.stopPropagation();
                  setRenaming(false);
                }
              }}
              className="h-7 min-w-0 flex-1 rounded border bg-background px-2 text-sm"
            />
            <button
              type="button"
              aria-label={t("captioner.chat.confirmName")}
              onMouseDown={(e) => e.preventDefault()}
              onClick={commitName}
              className="rounded p-1 hover:bg-muted"
            >
              <CheckIcon className="size-4" aria-hidden />
            </button>
          </>
        ) : (
          <>
            <span className="min-w-0 flex-1 truncate text-sm font-medium">{senderName}</span>
            <button
              type="button"
              aria-label={t("captioner.chat.renameSelf")}
              onClick={() => {
                setDraftName(senderName);
                setRenaming(true);
              }}
              className="rounded p-1 hover:bg-muted"
            >
              <PencilIcon className="size-4" aria-hidden />
            </button>
          </>
        )}
        <button
          type="button"
          aria-label={t("captioner.closeChat")}
          onClick={onClose}
          className="rounded p-1 hover:bg-muted"
        >
          <XIcon className="size-4" aria-hidden />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-3 py-3" role="log">
        {messages.length === 0 ? (
          <p className="mt-8 text-center text-sm text-muted-foreground">{t("captioner.chat.noMessagesForGuest")}</p>
        ) : (
          <ul className="flex flex-col gap-3">
            {messages.map((m) => {
              const own = m.senderRole === "guest" && m.senderName === senderName;
              return (
                <li key={m.id} className={cn("flex flex-col", own ? "items-end" : "items-start")}>
                  <span className="mb-0.5 text-xs text-muted-foreground">
                    {own ? t("captioner.chat.you") : m.senderName} · {chatTimeOf(m.timestamp)}
                  </span>
                  <span
                    className={cn(
                      "max-w-[88%] rounded-2xl px-3 py-1.5 text-sm break-words whitespace-pre-wrap",
                      own
                        ? "rounded-br-sm bg-primary text-primary-foreground"
                        : "rounded-bl-sm bg-muted text-foreground",
                    )}
                  >
                    {m.text}
                  </span>
                </li>
              );
            })}
          </ul>
        )}
        <div ref={endRef} />
      </div>
      <div className="border-t px-3 py-2">
        {sessionEnded ? (
          <p className="py-1 text-center text-sm text-muted-foreground">{t("captioner.sessionEnded")}</p>
        ) : (
          <div className="flex items-center gap-2">
            <input
              value={text}
              maxLength={MESSAGE_MAX}
              placeholder={t("captioner.chat.typePlaceholder")}
              aria-label={t("captioner.chat.typePlaceholder")}
              onChange={(e) => setText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.shiftKey) {
                  e.preventDefault();
                  send();
                }
              }}
              className="h-9 min-w-0 flex-1 rounded-md border bg-background px-3 text-sm"
            />
            <button
              type="button"
              aria-label={t("captioner.chat.sendMessage")}
              disabled={!text.trim()}
              onClick={send}
              className="rounded-md bg-primary p-2 text-primary-foreground disabled:opacity-40"
            >
              <SendIcon className="size-4" aria-hidden />
            </button>
          </div>
        )}
      </div>
    </aside>
  );
}
