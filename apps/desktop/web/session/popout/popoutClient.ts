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

export interface PopoutPlayback extends PlaybackState {
  seek(timeMs: number): void;
  addBookmark(): void;
}

const START: PlaybackState = { currentTimeMs: 0, isPlaying: false, durationMs: null };

export function usePopoutPlaybackClient(sessionId: string, canSend = true): PopoutPlayback {
  const { bus } = usePopoutPlatform();
  const [state, setState] = useState<PlaybackState>(START);
  useEffect(() => {
    setState(START);
    const read = createSnapshotReader(sessionId, clientLog);
    return holdSubscription(
      bus.listenValidated(PopoutEventNames.sessionState, snapshotEnvelopeSchema, (envelope) => {
        const playback = read(envelope)?.playback;
        if (playback) setState(playback);
      }),
    );
  }, [sessionId, bus]);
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
  return useMemo(() => ({ ...state, seek, addBookmark }), [state, seek, addBookmark]);
}
