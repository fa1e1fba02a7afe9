// The captioner's sidebar of guest chats: every guest who wrote, with
// presence, the last message and unread counts, and one conversation.
import { useCallback, useEffect, useMemo, useState } from "react";
import type * as Y from "yjs";
import { MessageSquareIcon, UserIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { chatChannelName, chatChannelOf, chatMessageSchema, type ChatMessage } from "./captionDoc";
import { useChatRegistry, useGuestRegistry } from "./chat";
import { CaptionerGuestConversation, useChatMessageCounts } from "./chatPanel";

/** The last valid message of a channel in array order, or nothing. */
export function lastChatMessage(ydoc: Y.Doc, uuid: string): ChatMessage | undefined {
  const array = chatChannelOf(ydoc, chatChannelName(uuid));
  if (array.length === 0) return undefined;
  const parsed = chatMessageSchema.safeParse(array.get(array.length - 1));
  return parsed.success ? parsed.data : undefined;
}

/** A badge's text: the count, or "<cap>+" above the cap. */
export const badgeText = (count: number, cap: number) => (count > cap ? `${cap}+` : String(count));

export const unreadOf = (count: number | undefined, seen: number | undefined) =>
  Math.max(0, (count ?? 0) - (seen ?? 0));

function Badge({ children }: { children: string }) {
  return (
    <span className="inline-flex min-w-5 items-center justify-center rounded-full bg-primary px-1.5 text-xs font-medium text-primary-foreground">
      {children}
    </span>
  );
}

export function GuestChatsSidebar({ ydoc, onClose }: { ydoc: Y.Doc; onClose: () => void }) {
  const { t } = useTranslation();
  const channels = useChatRegistry(ydoc);
  const guests = useGuestRegistry(ydoc);
  const present = useMemo(() => new Set(guests.map((g) => g.uuid)), [guests]);
  const uuids = useMemo(() => channels.map((c) => c.uuid), [channels]);
  const counts = useChatMessageCounts(ydoc, uuids);
  const [view, setView] = useState<{ uuid: string; name: string } | null>(null);
  const [seen, setSeen] = useState<Map<string, number>>(() => new Map());

  const markSeen = useCallback((uuid: string, count: number) => {
    setSeen((prev) => (prev.get(uuid) === count ? prev : new Map(prev).set(uuid, count)));
  }, []);

  // A conversation whose channel vanished returns to the list.
  useEffect(() => {
    if (view && !channels.some((c) => c.uuid === view.uuid)) setView(null);
  }, [channels, view]);

  const totalUnread = channels.reduce((sum, c) => sum + unreadOf(counts.get(c.uuid), seen.get(c.uuid)), 0);

  if (view) {
    const entry = channels.find((c) => c.uuid === view.uuid);
    return (
      <aside className="flex w-80 shrink-0 flex-col border-l border-border bg-background">
        <CaptionerGuestConversation
          ydoc={ydoc}
          guestUuid={view.uuid}
          guestName={entry?.name ?? view.name}
          onBack={() => setView(null)}
          onClose={onClose}
          onMessagesChange={markSeen}
        />
      </aside>
    );
  }

  return (
    <aside
      className="flex w-80 shrink-0 flex-col border-l border-border bg-background"
      aria-label={t("captioner.chat.guestChats")}
    >
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        <MessageSquareIcon aria-hidden className="size-4 text-muted-foreground" />
        <span className="font-medium">{t("captioner.chat.guestChats")}</span>
        {totalUnread > 0 && <Badge>{badgeText(totalUnread, 99)}</Badge>}
        <Button
          size="icon-sm"
          variant="ghost"
          className="ml-auto"
          aria-label={t("captioner.closeChat")}
          onClick={onClose}
        >
          <XIcon aria-hidden className="size-4" />
        </Button>
      </header>
      {channels.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 px-6 text-center text-sm text-muted-foreground">
          <UserIcon aria-hidden className="size-8" />
          <p>{t("captioner.chat.noMessages")}</p>
        </div>
      ) : (
        <ul className="min-h-0 flex-1 overflow-y-auto">
          {channels.map((c) => {
            const last = lastChatMessage(ydoc, c.uuid);
            const unread = unreadOf(counts.get(c.uuid), seen.get(c.uuid));
            return (
              <li key={c.uuid}>
                <button
                  type="button"
                  data-testid="guest-chat-row"
                  onClick={() => {
                    setView({ uuid: c.uuid, name: c.name });
                    markSeen(c.uuid, counts.get(c.uuid) ?? 0);
                  }}
                  className="flex w-full items-center gap-3 px-3 py-2 text-left hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:outline-none"
                >
                  <span className="relative flex size-9 shrink-0 items-center justify-center rounded-full bg-muted font-medium">
                    {c.name.charAt(0).toUpperCase()}
                    {present.has(c.uuid) && (
                      <span
                        data-testid="present-dot"
                        className="absolute right-0 bottom-0 size-2.5 rounded-full bg-status-success ring-2 ring-background"
                      />
                    )}
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-medium">{c.name}</span>
                    {last && (
                      <span className="block truncate text-xs text-muted-foreground">
                        {last.senderRole === "captioner" ? t("captioner.chat.youPrefix") : ""}
                        {last.text}
                      </span>
                    )}
                  </span>
                  {unread > 0 && <Badge>{badgeText(unread, 9)}</Badge>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </aside>
  );
}
