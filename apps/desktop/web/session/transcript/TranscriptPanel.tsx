// The interactive transcript: markup inserted from the current time outwards
// in slices, marks that follow the given time word by word, click to seek,
// wheel pauses auto-scroll.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ChevronDownIcon, Loader2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { buildTranscriptHtml, flattenTimings, type WordTiming } from "./buildTranscriptHtml";
import { followScrollDelta, lastStartedAt, TranscriptFollower, visibleBand, wordIndexOfSpan } from "./follow";
import { insertTranscript, type TranscriptInsertion } from "./insertTranscript";
import type { CachedTranscript } from "../caches/persistedCaches";

export const AUTO_SCROLL_CHECK_MS = 2000;
export const WHEEL_PAUSE_MS = 5000;

export interface TranscriptPanelProps {
  abstract: string | null;
  keywords: readonly string[] | null;
  transcript: readonly TranscriptWord[];
  currentTimeMs: number;
  showSpeakers: boolean;
  showTimestamps: boolean;
  autoScroll: boolean;
  abstractOpen: boolean;
  onAbstractOpenChange(open: boolean): void;
  onAutoScrollChange(on: boolean): void;
  onSeek(ms: number): void;
  speakerNames: Readonly<Record<string, string>>;
  speakerColours: Readonly<Record<string, string>>;
  cachedTranscript?: CachedTranscript | null;
  onTranscriptBuilt?: (html: string, timings: WordTiming[], detectedSpeakers: string[]) => void;
  voiceGenerating?: boolean;
  /** Words came but none could be read: said as such, not as "no transcript yet". */
  transcriptUnreadable?: boolean;
}

interface Markup {
  html: string;
  timings: readonly WordTiming[];
  detected?: string[];
}

export function TranscriptPanel(p: TranscriptPanelProps) {
  const { t } = useTranslation();
  const label = t("session.speaker", { num: "{{num}}" });
  const built = p.onTranscriptBuilt;
  const builtRef = useRef(built);
  builtRef.current = built;
  const cached = p.cachedTranscript?.html ? p.cachedTranscript : null;

  const previous = useRef<Markup | null>(null);
  const fresh = useMemo<Markup | null>(() => {
    if (cached) return { html: cached.html, timings: cached.wordTimestamps };
    if (p.transcript.length === 0) return null;
    const result = buildTranscriptHtml(
      p.transcript,
      p.showSpeakers,
      p.showTimestamps,
      label,
      p.speakerNames,
      p.speakerColours,
    );
    return { html: result.html, timings: flattenTimings(result.blocks), detected: result.detectedSpeakers };
  }, [cached, p.transcript, p.showSpeakers, p.showTimestamps, label, p.speakerNames, p.speakerColours]);
  // The entry just stored comes back as the cached markup: the same text is not inserted again.
  const last = previous.current;
  const markup =
    fresh && last && fresh.html === last.html && fresh.timings.length === last.timings.length ? last : fresh;
  previous.current = markup;

  useEffect(() => {
    if (!fresh || cached) return;
    builtRef.current?.(fresh.html, [...fresh.timings], fresh.detected ?? []);
  }, [fresh, cached]);

  const hasAbstract = !!p.abstract || (p.keywords?.length ?? 0) > 0;

  return (
    <section
      aria-label={t("session.transcriptPanelLabel")}
      className="relative flex h-full min-h-0 flex-col"
      data-transcript-panel=""
    >
      {hasAbstract && (
        <AbstractBox
          abstract={p.abstract}
          keywords={p.keywords ?? []}
          open={p.abstractOpen}
          onToggle={() => p.onAbstractOpenChange(!p.abstractOpen)}
        />
      )}
      {markup ? (
        <TranscriptMarkup
          markup={markup}
          currentTimeMs={p.currentTimeMs}
          autoScroll={p.autoScroll}
          onAutoScrollChange={p.onAutoScrollChange}
          onSeek={p.onSeek}
        />
      ) : (
        <p className="p-4 text-sm text-muted-foreground italic" role={p.transcriptUnreadable ? "alert" : undefined}>
          {t(p.transcriptUnreadable ? "session.transcriptUnreadable" : "session.noTranscript")}
        </p>
      )}
      {p.voiceGenerating && (
        <div
          role="status"
          aria-live="polite"
          className="absolute inset-0 z-10 flex items-center justify-center gap-2 bg-background/80 text-sm"
          data-voice-generating=""
        >
          <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
          {t("session.voiceGenerating")}
        </div>
      )}
    </section>
  );
}

function AbstractBox({
  abstract,
  keywords,
  open,
  onToggle,
}: {
  abstract: string | null;
  keywords: readonly string[];
  open: boolean;
  onToggle(): void;
}) {
  const { t } = useTranslation();
  return (
    <div className="mx-3 mt-2 rounded-lg border border-border">
      <button
        type="button"
        className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-medium"
        aria-expanded={open}
        aria-controls="transcript-abstract-region"
        onClick={onToggle}
      >
        <ChevronDownIcon
          className={cn("size-4 transition-transform duration-300", !open && "-rotate-90")}
          aria-hidden="true"
        />
        {t("session.abstractAndKeywords")}
      </button>
      <div
        id="transcript-abstract-region"
        role="region"
        aria-label={t("session.abstractAndKeywords")}
        className="grid transition-[grid-template-rows] duration-300 ease-out"
        style={{ gridTemplateRows: open ? "1fr" : "0fr" }}
      >
        <div className="overflow-hidden">
          <div className="space-y-2 px-3 pb-3 text-sm">
            {abstract && <p>{abstract}</p>}
            {keywords.length > 0 && (
              <ul aria-label={t("session.keywords")} className="flex flex-wrap gap-1">
                {keywords.map((k) => (
                  <li key={k} className="rounded-full bg-muted px-2 py-0.5 text-xs">
                    {k}
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}

interface MarkupProps {
  markup: Markup;
  currentTimeMs: number;
  autoScroll: boolean;
  onAutoScrollChange(on: boolean): void;
  onSeek(ms: number): void;
}

// The markup container is never rendered by React: its content is the one
// assigned text, marked in place.
const TranscriptMarkup = memo(function TranscriptMarkup(p: MarkupProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const container = useRef<HTMLDivElement>(null);
  const follower = useRef<TranscriptFollower | null>(null);
  const [ready, setReady] = useState<Markup | null>(null);
  const time = useRef(p.currentTimeMs);
  time.current = p.currentTimeMs;
  const lastScrollCheck = useRef(-Infinity);
  const auto = useRef(p.autoScroll);
  auto.current = p.autoScroll;
  const handlers = useRef(p);
  handlers.current = p;

  // Insert in the next frame, after the skeleton has been painted: the blocks
  // at the current time first, the others in the frames after. A new markup
  // cancels the slices still to come of the one it replaces.
  useLayoutEffect(() => {
    const el = container.current;
    if (!el) return;
    follower.current = null;
    setReady(null);
    let insertion: TranscriptInsertion | null = null;
    const frame = requestAnimationFrame(() => {
      const timings = p.markup.timings;
      const at = lastStartedAt(timings, time.current);
      insertion = insertTranscript(el, p.markup.html, {
        anchorBlock: timings[Math.max(0, at)]?.blockIndex ?? 0,
        onInserted: (blocks) => follower.current?.adopt(blocks),
      });
      const inserted = insertion;
      follower.current = new TranscriptFollower(el, timings, { ensureBlock: (b) => inserted.ensureBlock(b) });
      follower.current.follow(time.current, true);
      setReady(p.markup);
    });
    // A selection started while blocks are pending takes in every word it may reach.
    const finish = () => insertion?.finish();
    el.addEventListener("selectstart", finish);
    return () => {
      cancelAnimationFrame(frame);
      el.removeEventListener("selectstart", finish);
      insertion?.cancel();
    };
  }, [p.markup]);

  useEffect(() => {
    const active = follower.current?.follow(p.currentTimeMs);
    if (!active || !auto.current) return;
    const now = Date.now();
    if (now - lastScrollCheck.current < AUTO_SCROLL_CHECK_MS) return;
    lastScrollCheck.current = now;
    const area = scroller.current;
    if (!area) return;
    // Measured on the part the floating player bar leaves visible.
    const covers = [...document.querySelectorAll("[data-floating-toolbar]")].map((b) => b.getBoundingClientRect());
    const band = visibleBand(area.getBoundingClientRect(), covers);
    const delta = followScrollDelta(active.getBoundingClientRect(), band);
    if (delta !== 0 && typeof area.scrollBy === "function") area.scrollBy({ top: delta, behavior: "smooth" });
  }, [p.currentTimeMs, ready]);

  // A wheel turns auto-scroll off; it comes back 5 s after the last one.
  const wheelTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (wheelTimer.current) clearTimeout(wheelTimer.current);
    },
    [],
  );
  const onWheel = () => {
    handlers.current.onAutoScrollChange(false);
    if (wheelTimer.current) clearTimeout(wheelTimer.current);
    wheelTimer.current = setTimeout(() => {
      wheelTimer.current = null;
      handlers.current.onAutoScrollChange(true);
    }, WHEEL_PAUSE_MS);
  };
  const onClick = (e: React.MouseEvent) => {
    const index = wordIndexOfSpan(e.target);
    if (index === null) return;
    const timing = p.markup.timings.find((w) => w.globalIndex === index);
    if (!timing) return;
    handlers.current.onSeek(timing.startMs);
    handlers.current.onAutoScrollChange(true);
  };

  return (
    <div
      ref={scroller}
      className="min-h-0 flex-1 overflow-y-auto px-4 py-3"
      onWheel={onWheel}
      data-transcript-scroll=""
    >
      {ready !== p.markup && <TranscriptSkeleton />}
      {/* Word spans take clicks; keyboard users seek with the player bar. */}
      <div
        ref={container}
        className="transcript"
        hidden={ready !== p.markup}
        onClick={onClick}
        data-transcript-markup=""
      />
    </div>
  );
});

function TranscriptSkeleton() {
  return (
    <div aria-hidden="true" className="space-y-4" data-transcript-skeleton="">
      {Array.from({ length: 8 }, (_, i) => (
        <div key={i} className="space-y-2">
          <div className="h-3 w-1/4 animate-pulse rounded bg-muted" />
          <div className="h-3 w-full animate-pulse rounded bg-muted" />
          <div className="h-3 w-5/6 animate-pulse rounded bg-muted" />
        </div>
      ))}
    </div>
  );
}
