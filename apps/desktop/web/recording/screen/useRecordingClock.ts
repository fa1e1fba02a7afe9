// The recording's shown time, read from the engine once a second while it
// records (and once when paused or shown again), and the time limits: a
// warning five minutes before the cap, and at the cap the save dialog.
import { useEffect } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import type { CaptureEngine } from "./captureEngine";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";

export const MAX_SCREEN_RECORDING_SECONDS = 10_800;
export const WARNING_SECONDS = MAX_SCREEN_RECORDING_SECONDS - 300;
export const CAP_TOAST_ID = "screen-recording-cap-reached";

/** The shown elapsed seconds never go down. */
export function nextElapsedSeconds(current: number, ms: number | null): number {
  return ms === null ? current + 1 : Math.max(current, Math.floor(ms / 1000));
}

export function useRecordingClock(engine: CaptureEngine, finishRequest: () => void) {
  const { t } = useTranslation();
  const store = useScreenPageStore();
  const state = useScreenPage((s) => s.state);
  const elapsed = useScreenPage((s) => s.elapsed);

  useEffect(() => {
    if (state === "idle") return;
    let cancelled = false;
    const advance = (ms: number | null) => {
      if (cancelled) return;
      store.getState().set({ elapsed: nextElapsedSeconds(store.getState().elapsed, ms) });
    };
    const tick = () => {
      engine.getElapsedMs().then(advance, () => advance(null));
    };
    tick();
    if (state !== "recording") return () => void (cancelled = true);
    const id = window.setInterval(tick, 1000);
    const visible = () => document.visibilityState === "visible" && tick();
    document.addEventListener("visibilitychange", visible);
    return () => {
      cancelled = true;
      window.clearInterval(id);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [state, engine, store]);

  useEffect(() => {
    if (state === "idle") return;
    const s = store.getState();
    if (elapsed >= WARNING_SECONDS && !s.warned) {
      s.set({ warned: true });
      toast.warning(t("toast.recordingFiveMinutesRemaining"));
    }
    if (elapsed >= MAX_SCREEN_RECORDING_SECONDS && !s.capReached) {
      s.set({ capReached: true });
      toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_TOAST_ID });
      finishRequest();
    }
  }, [elapsed, state, t, finishRequest, store]);
}
