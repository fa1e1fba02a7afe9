// Watches the Kestrum while the page has a recording on it, and for a grace
// period after, to pass on what the device reports about that recording.
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import { getKestrum, isKestrumBusy, type Kestrum, type KestrumDeviceError } from "./kestrumsApi";

const log = createLogger("useRecordingWatchdog");

export const STANDBY_POLL_MS = 15_000;
export const TAKEOVER_WAIT_MS = 20_000;
export const TAKEOVER_CHECK_MS = 1_000;
export const WATCHDOG_POLL_MS = 10_000;
export const GRACE_POLLS = 18;

export type KestrumWatchdogAlert =
  | { kind: "deviceError"; deviceError: KestrumDeviceError }
  | { kind: "preempted" }
  | { kind: "endedExternally"; deviceError: KestrumDeviceError | null };

export type KestrumWatchdogVerdict = "ok" | "offline" | "preempted" | "ended";

export function kestrumWatchdogVerdict(k: Kestrum, recordingId: string, seenLive: boolean): KestrumWatchdogVerdict {
  if (!k.isOnline) return "offline";
  if (isKestrumBusy(k)) return k.activeSession && k.activeSession.sessionId !== recordingId ? "preempted" : "ok";
  if (k.status === "standby" && !k.activeSession && seenLive) return "ended";
  return "ok";
}

const errorFor = (k: Kestrum, recordingId: string): KestrumDeviceError | null =>
  k.deviceError && k.deviceError.sessionId === recordingId ? k.deviceError : null;

interface Target {
  kestrumId: string;
  recordingId: string;
}

export interface RecordingWatchdogInput {
  kestrumId: string | null;
  recordingId: string | null;
  onAlert: (alert: KestrumWatchdogAlert) => void;
}

export function useRecordingWatchdog({ kestrumId, recordingId, onAlert }: RecordingWatchdogInput) {
  const [kestrumOffline, setKestrumOffline] = useState(false);
  const alertRef = useRef(onAlert);
  alertRef.current = onAlert;
  const seenLive = useRef(false);
  // A mark given together with a new target survives the reset of that target change.
  const seenLivePending = useRef(false);
  const lastErrorAt = useRef<string | null>(null);
  const target = useRef<Target | null>(null);

  useEffect(() => {
    const alert = (a: KestrumWatchdogAlert) => alertRef.current(a);
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const controller = new AbortController();
    const passOnError = (k: Kestrum, id: string) => {
      const e = errorFor(k, id);
      if (e && e.at !== lastErrorAt.current) {
        lastErrorAt.current = e.at;
        alert({ kind: "deviceError", deviceError: e });
      }
      return e;
    };
    const resetState = () => {
      seenLive.current = false;
      setKestrumOffline(false);
    };

    if (kestrumId && recordingId) {
      if (target.current?.recordingId !== recordingId) lastErrorAt.current = null;
      target.current = { kestrumId, recordingId };
      seenLive.current = seenLivePending.current;
      seenLivePending.current = false;
      let offlineCount = 0;
      let endedCount = 0;
      let preemptedAlerted = false;
      let endedAlerted = false;
      const poll = async () => {
        try {
          const k = await getKestrum(kestrumId, controller.signal);
          if (cancelled) return;
          const verdict = kestrumWatchdogVerdict(k, recordingId, seenLive.current);
          if (verdict === "ok" && isKestrumBusy(k)) seenLive.current = true;
          if (verdict === "offline") {
            offlineCount += 1;
            if (offlineCount >= 2) setKestrumOffline(true);
            endedCount = 0;
            return;
          }
          offlineCount = 0;
          setKestrumOffline(false);
          const error = passOnError(k, recordingId);
          if (verdict === "preempted") {
            if (!preemptedAlerted) {
              preemptedAlerted = true;
              alert({ kind: "preempted" });
            }
            return;
          }
          if (verdict === "ended") {
            endedCount += 1;
            if (endedCount >= 2 && !endedAlerted) {
              endedAlerted = true;
              alert({ kind: "endedExternally", deviceError: error });
            }
            return;
          }
          endedCount = 0;
        } catch (err) {
          if (!cancelled) log.warn("Watchdog poll failed", err);
        } finally {
          if (!cancelled) timer = setTimeout(() => void poll(), WATCHDOG_POLL_MS);
        }
      };
      timer = setTimeout(() => void poll(), WATCHDOG_POLL_MS);
    } else {
      const previous = target.current;
      target.current = null;
      resetState();
      if (previous) {
        let reads = 0;
        const grace = async () => {
          reads += 1;
          try {
            const k = await getKestrum(previous.kestrumId, controller.signal);
            if (!cancelled) passOnError(k, previous.recordingId);
          } catch (err) {
            if (!cancelled) log.warn("Post-stop grace poll failed", err);
          } finally {
            if (!cancelled && reads < GRACE_POLLS) timer = setTimeout(() => void grace(), WATCHDOG_POLL_MS);
          }
        };
        timer = setTimeout(() => void grace(), WATCHDOG_POLL_MS);
      }
    }
    return () => {
      cancelled = true;
      if (timer !== null) clearTimeout(timer);
      controller.abort();
      resetState();
    };
  }, [kestrumId, recordingId]);

  const markSeenLive = useCallback(() => {
    seenLive.current = true;
    seenLivePending.current = true;
  }, []);

  return { kestrumOffline, markSeenLive };
}
