// A pop-out's view of main: whether it still serves the session, and the
// playback it mirrors from main's snapshots, with seek and bookmark requests.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import { usePopoutPlatform } from "./platform";
import {
  createSnapshotReader,
  PopoutEventNames,
  popoutGoodbyeSchema,
  popoutHelloSchema,
  snapshotEnvelopeSchema,
  type PlaybackState,
} from "./protocol";
import { TIME_PUBLISH_INTERVAL_MS } from "../playback/usePlaybackMedia";
import { holdSubscription } from "./shell";

const clientLog = createLogger("PopoutPlaybackClient");

/** Whether main serves this session: lost on its goodbye or when it is gone, back only with a greeting. */
export function useMainWindowPresence(sessionId: string): boolean {
  const { bus, windows } = usePopoutPlatform();
  const [present, setPresent] = useState(true);
  useEffect(() => {
    let live = true;
    const stops = [
      holdSubscription(
        bus.listenValidated(PopoutEventNames.goodbye, popoutGoodbyeSchema, (p) => {
          if (p.sessionId === sessionId) setPresent(false);
        }),
      ),
      holdSubscription(
        bus.listenValidated(PopoutEventNames.hello, popoutHelloSchema, (p) => {
          if (p.sessionId === undefined || p.sessionId === sessionId) setPresent(true);
        }),
      ),
    ];
    const check = () =>
      void windows.isMainWindowOpen().then((open) => {
        if (live && !open) setPresent(false);
      });
    check();
    window.addEventListener("focus", check);
    return () => {
      live = false;
      window.removeEventListener("focus", check);
      stops.forEach((stop) => stop());
    };
  }, [sessionId, bus, windows]);
  return present;
}

export interface PopoutPlayback extends Omit<PlaybackState, "atMs" | "playbackRate"> {
  /** Main's speed; 1 where its snapshots do not say. */
  playbackRate: number;
  seek(timeMs: number): void;
  addBookmark(): void;
}

const START: PlaybackState = { currentTimeMs: 0, isPlaying: false, durationMs: null };

/**
 * The furthest a playing pop-out runs on from main's last snapshot: later
 * deliveries than that mean main has stopped sending, and the position holds.
 */
export const MAX_RUN_ON_MS = 3000;
/** How long a playing pop-out waits for a snapshot before it moves its position on, as often as main publishes. */
export const RUN_ON_TICK_MS = TIME_PUBLISH_INTERVAL_MS;

/**
 * Main's position at wall-clock `now` by its snapshot: exact when paused (or
 * unstamped), else moved on by the snapshot's age at main's speed, at most
 * `MAX_RUN_ON_MS` of media and never past the media's end.
 */
export function positionAt(playback: PlaybackState, now: number): number {
  const { currentTimeMs, isPlaying, durationMs, atMs, playbackRate = 1 } = playback;
  if (!isPlaying || atMs === undefined) return currentTimeMs;
  const moved = currentTimeMs + Math.min(MAX_RUN_ON_MS, Math.max(0, now - atMs) * playbackRate);
  return durationMs === null ? moved : Math.max(currentTimeMs, Math.min(moved, durationMs));
}

export function usePopoutPlaybackClient(sessionId: string, canSend = true): PopoutPlayback {
  const { bus } = usePopoutPlatform();
  const [state, setState] = useState<PlaybackState>(START);
  // The wall clock the position is read at: a snapshot's arrival, then every tick while playing.
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setState(START);
    const read = createSnapshotReader(sessionId, clientLog);
    return holdSubscription(
      bus.listenValidated(PopoutEventNames.sessionState, snapshotEnvelopeSchema, (envelope) => {
        const playback = read(envelope)?.playback;
        if (!playback) return;
        setState(playback);
        setNow(Date.now());
      }),
    );
  }, [sessionId, bus]);
  // Snapshots come late or bunched on a busy machine: a playing pop-out keeps
  // its own time between them, so its words and video do not wait for main.
  // A tick only where no snapshot came for as long: no more renders than before.
  const runsOn = state.isPlaying && state.atMs !== undefined;
  useEffect(() => {
    if (!runsOn) return;
    const id = setTimeout(() => setNow(Date.now()), RUN_ON_TICK_MS);
    return () => clearTimeout(id);
  }, [runsOn, now]);
  const currentTimeMs = positionAt(state, now);
  const allowed = useRef(canSend);
  allowed.current = canSend;
  const seek = useCallback(
    (timeMs: number) => {
      if (allowed.current) void bus.sendToMain(PopoutEventNames.seekRequest, { sessionId, timeMs });
    },
    [bus, sessionId],
  );
  const addBookmark = useCallback(() => {
    if (allowed.current) void bus.sendToMain(PopoutEventNames.addBookmark, { sessionId });
  }, [bus, sessionId]);
  const { isPlaying, durationMs, playbackRate = 1 } = state;
  return useMemo(
    () => ({ currentTimeMs, isPlaying, durationMs, playbackRate, seek, addBookmark }),
    [currentTimeMs, isPlaying, durationMs, playbackRate, seek, addBookmark],
  );
}
