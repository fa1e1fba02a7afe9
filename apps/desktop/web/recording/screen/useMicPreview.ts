// The microphone meter before a recording: the chosen microphone opened in
// the web view, never changed mid-recording. A recorder that opens the
// microphone itself takes over the meter once it runs (the view then lets
// this capture go), and a capture still being opened when the recording
// starts is closed as it arrives: the page keeps no capture it does not use.
import { useEffect, useRef } from "react";
import { createLogger } from "@shell/lib/logger";
import type { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import { buildLevelChain, releaseStream } from "../../media/meters/levelChain";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";

const log = createLogger("ScreenRecordingView");

export interface MicPreview {
  /** Lets the preview's capture go (the recorder opened the microphone itself). */
  release(): void;
}

export function useMicPreview(devices: ReturnType<typeof useAudioInputDevices>): MicPreview {
  const store = useScreenPageStore();
  const active = useScreenPage((s) => s.state !== "idle");
  const micOn = useScreenPage((s) => s.micOn);
  const held = useRef<{ stream: MediaStream | null; context: AudioContext | null }>({ stream: null, context: null });
  const request = useRef(0);

  useEffect(() => {
    // Starting a recording drops whatever is still being opened.
    const mine = ++request.current;
    if (active) return;
    if (!micOn || devices.status !== "ready") {
      store.getState().set({ micStream: null, micLevels: null });
      return;
    }
    let context: AudioContext | null = null;
    let stream: MediaStream | null = null;
    // The sound server's sources are recorded natively; the web view opens the same microphone by its own id.
    const id = devices.nativeSources ? devices.captureDeviceId : devices.selectedDeviceId;
    navigator.mediaDevices
      .getUserMedia({
        audio: {
          deviceId: id ? { exact: id } : undefined,
          noiseSuppression: true,
          echoCancellation: true,
          autoGainControl: true,
        },
      })
      .then((s) => {
        if (mine !== request.current) {
          s.getTracks().forEach((tr) => tr.stop());
          return;
        }
        stream = s;
        context = new AudioContext();
        held.current = { stream, context };
        store.getState().set({ micStream: s, micLevels: buildLevelChain(context, s) });
      })
      .catch((error: unknown) => {
        if (mine !== request.current) return;
        log.warn("Mic stream unavailable for visualiser", error);
        store.getState().set({ micStream: null, micLevels: null });
      });
    return () => {
      // A recording that starts keeps this stream; the next preview replaces it.
      if (store.getState().state !== "idle") return;
      releaseStream(stream, context);
    };
  }, [store, micOn, devices.status, devices.selectedDeviceId, devices.captureDeviceId, devices.nativeSources, active]);

  return {
    release() {
      releaseStream(held.current.stream, held.current.context);
      held.current = { stream: null, context: null };
    },
  };
}
