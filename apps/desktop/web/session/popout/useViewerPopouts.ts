// Wires the viewer's playback, bookmarks, transcript settings and notes to
// its pop-outs: slices while the panels that show them are out, a full
// snapshot for every window that reports ready, and the windows' requests.
import { useEffect, useRef } from "react";
import type { Bookmark, BookmarkColour } from "../bookmarks";
import type { PlaybackState, TranscriptPrefs } from "./protocol";
import type { PopoutSync } from "./usePopoutSync";

export interface ViewerPopoutState {
  subscribeTime(listener: () => void): () => void;
  getCurrentTimeMs(): number;
  isPlaying: boolean;
  /** The speed main plays at, 1 for normal. */
  playbackRate: number;
  /** The media's duration once known, else the session's recorded one, else null. */
  durationMs: number | null;
  seek(ms: number): void;
  bookmarks: readonly Bookmark[];
  addBookmark(): void;
  removeBookmark(bookmarkId: string): void;
  recolourBookmark(bookmarkId: string, colour: BookmarkColour): void;
  transcript: TranscriptPrefs;
  insertIntoNotes(html: string): boolean;
}

const PLAYBACK_PANELS = ["transcript", "bookmarks", "video"] as const;

export function useViewerPopouts(popout: PopoutSync, state: ViewerPopoutState): void {
  const latest = useRef(state);
  latest.current = state;
  // When the time now held was published while playing: a snapshot sent
  // later (a window's ready) still says when its position was true. A
  // position held since a change of play state is true now. One published
  // again unmoved while playing (a stalled or starting element) goes
  // unstamped, so the pop-outs hold it instead of running ahead of main.
  const publishedAt = useRef<number | null>(null);
  const standing = useRef(false);
  const playback = (): PlaybackState => ({
    currentTimeMs: latest.current.getCurrentTimeMs(),
    isPlaying: latest.current.isPlaying,
    durationMs: latest.current.durationMs,
    playbackRate: latest.current.playbackRate,
    ...(standing.current ? {} : { atMs: publishedAt.current ?? Date.now() }),
  });

  const popped = popout.poppedPanelIds;
  const playbackOut = PLAYBACK_PANELS.some((id) => popped.includes(id));
  const bookmarksOut = popped.includes("bookmarks");
  const transcriptOut = popped.includes("transcript");
  const { broadcastPlaybackState, broadcastBookmarks, broadcastTranscriptConfig } = popout;

  const { subscribeTime, isPlaying, durationMs, playbackRate } = state;
  // Before the sender below, so a publication is stamped before it is sent.
  useEffect(() => {
    publishedAt.current = null;
    standing.current = false;
    let last = latest.current.getCurrentTimeMs();
    return subscribeTime(() => {
      const ms = latest.current.getCurrentTimeMs();
      standing.current = latest.current.isPlaying && ms === last;
      last = ms;
      publishedAt.current = Date.now();
    });
  }, [subscribeTime, isPlaying]);
  useEffect(() => {
    if (!playbackOut) return;
    const send = () => broadcastPlaybackState(playback());
    send();
    return subscribeTime(send);
    // `playback()` reads the latest state; a change of play state, duration or speed sends again.
    // A change of speed keeps the position's stamp: the pop-outs run on from it at the new speed.
  }, [playbackOut, subscribeTime, isPlaying, durationMs, playbackRate, broadcastPlaybackState]);

  const { bookmarks } = state;
  useEffect(() => {
    if (bookmarksOut) broadcastBookmarks(bookmarks);
  }, [bookmarksOut, bookmarks, broadcastBookmarks]);

  const { names, colours, showSpeakers, showTimestamps } = state.transcript;
  useEffect(() => {
    if (transcriptOut) broadcastTranscriptConfig({ names, colours, showSpeakers, showTimestamps });
  }, [transcriptOut, names, colours, showSpeakers, showTimestamps, broadcastTranscriptConfig]);

  const {
    subscribeReady,
    subscribeSeekRequest,
    subscribeAddBookmark,
    subscribeBookmarkRemove,
    subscribeBookmarkColour,
    subscribeAddToNotesRequest,
    broadcastSessionSnapshot,
  } = popout;
  useEffect(() => {
    const stops = [
      subscribeReady(() =>
        broadcastSessionSnapshot({
          playback: playback(),
          bookmarks: [...latest.current.bookmarks],
          transcript: { ...latest.current.transcript },
        }),
      ),
      subscribeSeekRequest((ms) => latest.current.seek(ms)),
      // The viewer's own add confirms with its toast.
      subscribeAddBookmark(() => latest.current.addBookmark()),
      subscribeBookmarkRemove((id) => latest.current.removeBookmark(id)),
      subscribeBookmarkColour((id, colour) => latest.current.recolourBookmark(id, colour)),
      subscribeAddToNotesRequest((html) => void latest.current.insertIntoNotes(html)),
    ];
    return () => stops.forEach((stop) => stop());
  }, [
    subscribeReady,
    subscribeSeekRequest,
    subscribeAddBookmark,
    subscribeBookmarkRemove,
    subscribeBookmarkColour,
    subscribeAddToNotesRequest,
    broadcastSessionSnapshot,
  ]);
}

/**
 * The viewer's one road into the personal notes: the notes pop-out when it is
 * out, else the end of the open editor, else a message.
 */
export function insertIntoNotesBy(
  html: string,
  popout: Pick<PopoutSync, "poppedPanelIds" | "broadcastNotesInsert">,
  insertIntoOpenNotes: ((html: string) => boolean) | null,
  showError: () => void,
): boolean {
  if (popout.poppedPanelIds.includes("notes")) {
    popout.broadcastNotesInsert(html);
    return true;
  }
  if (insertIntoOpenNotes?.(html)) return true;
  showError();
  return false;
}
