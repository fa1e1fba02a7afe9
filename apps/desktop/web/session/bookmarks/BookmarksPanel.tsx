// The bookmarks tile: one card per bookmark with its sentence, seeking on
// click. The panel only calls what it is given, so a pop-out can hand it
// requests to the main window instead of the list's own actions.
import { memo, useMemo, useState, type KeyboardEvent, type SyntheticEvent } from "react";
import { BookmarkIcon, CheckIcon, ChevronDownIcon, ChevronUpIcon, EllipsisVerticalIcon } from "lucide-react";
import { toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, formatDurationMs, useDateFormat } from "@shell/lib/format";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { escapeHtml } from "@shell/lib/escapeHtml";
import { nearestWordIndex, sentenceAtWord } from "../words/words";
import { bookmarkColourOptions, type Bookmark, type BookmarkColour } from "../../data/bookmarks/bookmarks";

const log = createLogger("BookmarksPanel");

/** Longer card texts get a show-more toggle. */
export const CARD_TEXT_FOLD = 40;
const BLUE_TOKEN = bookmarkColourOptions.find((o) => o.value === "blue")!.token;

export const bookmarkColourToken = (colour: string): string =>
  bookmarkColourOptions.find((o) => o.value === colour)?.token ?? BLUE_TOKEN;

/** The fragment a card's text becomes in the notes. */
export const bookmarkNoteHtml = (text: string): string => `<p>${escapeHtml(text)}</p>`;

/** A card's sentence and the time it shows: the word's start, else the bookmark's own time. */
export function cardTextAndTime(
  bookmark: Pick<Bookmark, "wordIndex" | "timestamp">,
  transcript: readonly TranscriptWord[],
): { transcriptText: string; displayTimeMs: number } {
  const found = sentenceAtWord(transcript, bookmark.wordIndex, bookmark.timestamp);
  return found
    ? { transcriptText: found.text, displayTimeMs: found.displayTimeMs }
    : { transcriptText: "", displayTimeMs: bookmark.timestamp };
}

/** Writes without waiting: a clipboard that never answers must not hold the toast back. */
export function copyText(text: string, confirm: () => void): void {
  try {
    const pending = navigator.clipboard?.writeText(text);
    pending?.catch((error: unknown) => log.warn("Clipboard refused the bookmark text", error));
  } catch (error) {
    log.warn("Clipboard refused the bookmark text", error);
  }
  confirm();
}

export interface BookmarkCardProps {
  bookmark: Bookmark;
  transcriptText: string;
  displayTimeMs: number;
  onSeek(ms: number): void;
  onRemove(id: string): void;
  onUpdateColour(id: string, colour: BookmarkColour): void;
  onCopyText(text: string): void;
  onAddToNotes?: (text: string) => void;
  /** A session shared with the user: no colour choice and no removal. */
  readOnly?: boolean;
}

const stop = (e: SyntheticEvent) => e.stopPropagation();

export function BookmarkCard({
  bookmark,
  transcriptText,
  displayTimeMs,
  onSeek,
  onRemove,
  onUpdateColour,
  onCopyText,
  onAddToNotes,
  readOnly = false,
}: BookmarkCardProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const [menuOpen, setMenuOpen] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const hasText = transcriptText !== "";
  const foldable = transcriptText.length > CARD_TEXT_FOLD;
  const seek = () => onSeek(displayTimeMs);
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    seek();
  };
  const choose = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };
  const hasMenu = !readOnly || hasText;

  return (
    <div
      role="button"
      tabIndex={0}
      onClick={seek}
      onKeyDown={onKeyDown}
      className="flex cursor-pointer flex-col gap-1.5 rounded-md border border-border bg-card p-2.5 text-left outline-none hover:bg-muted/40 focus-visible:ring-2 focus-visible:ring-ring/40"
      style={{ borderLeftWidth: 3, borderLeftColor: bookmarkColourToken(bookmark.colour) }}
      data-bookmark-card={bookmark.id}
      data-colour={bookmark.colour}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="rounded-full bg-muted px-2 py-0.5 font-mono text-xs font-bold tabular-nums" data-card-time="">
          {formatDurationMs(displayTimeMs)}
        </span>
        {hasMenu && (
          <Popover open={menuOpen} onOpenChange={setMenuOpen}>
            <PopoverTrigger>
              <Button
                type="button"
                variant="ghost"
                className="size-7 min-h-0 min-w-0 p-0"
                aria-label={t("session.bookmarkOptions")}
                onClick={stop}
                onKeyDown={stop}
              >
                <EllipsisVerticalIcon className="size-4" aria-hidden="true" />
              </Button>
            </PopoverTrigger>
            <PopoverContent
              side="bottom"
              align="end"
              sideOffset={4}
              className="flex w-52 flex-col gap-1 p-2"
              onClick={stop}
              onKeyDown={stop}
              data-bookmark-menu={bookmark.id}
            >
              {!readOnly && (
                <>
                  <div className="flex justify-between gap-1 px-1 py-1">
                    {bookmarkColourOptions.map((o) => {
                      const current = o.value === bookmark.colour;
                      return (
                        <button
                          key={o.value}
                          type="button"
                          aria-label={o.label}
                          aria-pressed={current}
                          className={cn(
                            "flex size-6 items-center justify-center rounded-full outline-none focus-visible:ring-2 focus-visible:ring-ring",
                            current && "ring-2 ring-foreground ring-offset-2 ring-offset-popover",
                          )}
                          style={{ backgroundColor: o.token }}
                          onClick={choose(() => onUpdateColour(bookmark.id, o.value))}
                        >
                          {current && <CheckIcon className="size-3.5 text-white" aria-hidden="true" />}
                        </button>
                      );
                    })}
                  </div>
                  <hr className="my-1 border-border" />
                </>
              )}
              {hasText && (
                <Button
                  type="button"
                  variant="ghost"
                  size="sm"
                  className="justify-start"
                  onClick={choose(() => onCopyText(transcriptText))}
                >
                  {t("session.copyBookmarkText")}
                </Button>
              )}
              {hasText && onAddToNotes && (
                <Button
                  type="button"
                  variant="ghost"
                  size="sm"
                  className="justify-start"
                  onClick={choose(() => onAddToNotes(transcriptText))}
                >
                  {t("session.addToNotes")}
                </Button>
              )}
              {!readOnly && (
                <Button
                  type="button"
                  variant="ghost"
                  size="sm"
                  className="justify-start text-destructive"
                  onClick={choose(() => onRemove(bookmark.id))}
                >
                  {t("session.removeBookmark")}
                </Button>
              )}
            </PopoverContent>
          </Popover>
        )}
      </div>
      {hasText && (
        <div className="flex items-start gap-1">
          <p className={cn("min-w-0 flex-1 text-sm", expanded ? "break-words whitespace-normal" : "truncate")}>
            {transcriptText}
          </p>
          {foldable && (
            <Tooltip>
              <TooltipTrigger asChild>
                <Button
                  type="button"
                  variant="ghost"
                  className="size-6 min-h-0 min-w-0 shrink-0 p-0"
                  aria-label={t(expanded ? "common.showLess" : "common.showMore")}
                  aria-expanded={expanded}
                  onClick={(e) => {
                    e.stopPropagation();
                    setExpanded((v) => !v);
                  }}
                  onKeyDown={stop}
                >
                  {expanded ? (
                    <ChevronUpIcon className="size-4" aria-hidden="true" />
                  ) : (
                    <ChevronDownIcon className="size-4" aria-hidden="true" />
                  )}
                </Button>
              </TooltipTrigger>
              <TooltipContent side="top">{t(expanded ? "common.showLess" : "common.showMore")}</TooltipContent>
            </Tooltip>
          )}
        </div>
      )}
      <p className="text-xs text-muted-foreground" data-card-updated="">
        {formatDateTime(bookmark.updatedAt, dateFormat)}
      </p>
    </div>
  );
}

export interface BookmarksPanelProps {
  bookmarks: readonly Bookmark[];
  /** The words shown now (those of the chosen reading voice). */
  transcript: readonly TranscriptWord[];
  onSeek(ms: number): void;
  onRemove(id: string): void;
  onUpdateColour(id: string, colour: BookmarkColour): void;
  onAdd(): void;
  /** Given only where the text can reach the personal notes. */
  onAddToNotes?: (text: string) => void;
  /**
   * False in a pop-out whose main window has left the session: every request
   * would go nowhere, so none is made and Add to Notes is not offered.
   */
  mainWindowPresent?: boolean;
  /** A session shared with the user: no add, colour or removal; seek, Copy and Add to Notes stay. */
  readOnly?: boolean;
}

const NOTHING = () => undefined;

export const BookmarksPanel = memo(function BookmarksPanel({
  bookmarks,
  transcript,
  onSeek,
  onRemove,
  onUpdateColour,
  onAdd,
  onAddToNotes,
  mainWindowPresent = true,
  readOnly = false,
}: BookmarksPanelProps) {
  const { t } = useTranslation();
  const cards = useMemo(
    () => bookmarks.map((b) => ({ bookmark: b, ...cardTextAndTime(b, transcript) })),
    [bookmarks, transcript],
  );
  const live = mainWindowPresent;
  const onCopyText = (text: string) => copyText(text, () => toast.success(t("session.copiedToClipboard")));

  return (
    <section
      aria-label={t("session.bookmarksPanelLabel")}
      className="h-full min-h-0 overflow-y-auto p-2"
      data-panel="bookmarks"
    >
      {cards.length === 0 ? (
        <div className="flex h-full flex-col items-center justify-center gap-3 p-4 text-center text-sm">
          <BookmarkIcon className="size-8 text-muted-foreground" aria-hidden="true" />
          <p className="text-muted-foreground">{t("session.noBookmarks")}</p>
          {!readOnly && (
            <Button type="button" size="sm" onClick={live ? onAdd : NOTHING}>
              {t("session.addBookmark")}
            </Button>
          )}
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {cards.map((c) => (
            <li key={c.bookmark.id}>
              <BookmarkCard
                bookmark={c.bookmark}
                transcriptText={c.transcriptText}
                displayTimeMs={c.displayTimeMs}
                onSeek={live ? onSeek : NOTHING}
                onRemove={live ? onRemove : NOTHING}
                onUpdateColour={live ? onUpdateColour : NOTHING}
                onCopyText={onCopyText}
                onAddToNotes={live ? onAddToNotes : undefined}
                readOnly={readOnly}
              />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
});

export interface AddBookmarkInput {
  /** The playback time in milliseconds, as playback publishes it. */
  timeMs: number;
  words: readonly TranscriptWord[];
  onCreate(timestamp: number, wordIndex: number | null): Promise<void>;
  /** The success notice, shown before the service answers. */
  confirm(): void;
}

/** Adds at the current time with the nearest word (0 without words). */
export function addBookmarkAtTime({ timeMs, words, onCreate, confirm }: AddBookmarkInput): void {
  const at = Number.isFinite(timeMs) && timeMs > 0 ? timeMs : 0;
  const wordIndex = nearestWordIndex(words, at) ?? 0;
  void onCreate(Math.round(at), wordIndex);
  confirm();
}
