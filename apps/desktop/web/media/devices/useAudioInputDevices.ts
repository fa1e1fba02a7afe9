// The microphones the web view offers, with the user's stored choice.
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import {
  type AudioInputDevice,
  isRealInputDeviceId,
  pickInputDevice,
  readPreferredInputDevice,
  savePreferredInputDevice,
} from "./inputDevices";

const log = createLogger("AudioInputDevices");

export type AudioInputStatus = "loading" | "unavailable" | "ready";

export interface AudioInputDevicesState {
  devices: AudioInputDevice[];
  selectedDeviceId: string;
  reportedDefaultDeviceId: string;
  status: AudioInputStatus;
  selectDevice(deviceId: string): void;
}

async function listInputs(media: MediaDevices): Promise<AudioInputDevice[]> {
  const all = await media.enumerateDevices();
  return all
    .filter((d) => d.kind === "audioinput" && isRealInputDeviceId(d.deviceId))
    .map((d) => ({ deviceId: d.deviceId, label: d.label }));
}

export function useAudioInputDevices({ enabled = true }: { enabled?: boolean } = {}): AudioInputDevicesState {
  const [devices, setDevices] = useState<AudioInputDevice[]>([]);
  const [selectedDeviceId, setSelectedDeviceId] = useState("");
  const [reportedDefaultDeviceId, setReportedDefault] = useState("");
  const [status, setStatus] = useState<AudioInputStatus>("loading");
  const selectedRef = useRef("");
  selectedRef.current = selectedDeviceId;
  // Access is asked once per hook; later enablings only enumerate again.
  const grantedRef = useRef<{ reportedDefault: string } | null>(null);

  useEffect(() => {
    if (!enabled) return;
    const media = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    if (!media?.getUserMedia || !media.enumerateDevices) {
      log.warn("navigator.mediaDevices unavailable - audio input selection disabled");
      setStatus("unavailable");
      return;
    }
    let closed = false;
    let request = 0;

    const enumerate = async (initial: boolean) => {
      const mine = ++request;
      try {
        const list = await listInputs(media);
        if (closed || mine !== request) return;
        setDevices(list);
        const current = selectedRef.current;
        const reported = grantedRef.current?.reportedDefault ?? "";
        const next = initial
          ? pickInputDevice(list, readPreferredInputDevice(), reported)
          : list.some((d) => d.deviceId === current)
            ? current
            : pickInputDevice(list, readPreferredInputDevice(), current === "" ? reported : null);
        setSelectedDeviceId(next);
        setStatus("ready");
      } catch (error) {
        if (closed || mine !== request) return;
        if (initial) {
          log.warn("Failed to enumerate audio input devices", error);
          setDevices([]);
          setStatus((error as { name?: string } | null)?.name === "NotFoundError" ? "ready" : "unavailable");
        } else {
          log.warn("Failed to refresh audio input devices", error);
        }
      }
    };

    const onChange = () => {
      if (grantedRef.current) void enumerate(false);
    };

    void (async () => {
      if (!grantedRef.current) {
        setStatus("loading");
        let stream: MediaStream | null = null;
        try {
          stream = await media.getUserMedia({ audio: true });
          const reported = stream.getAudioTracks()[0]?.getSettings().deviceId ?? "";
          grantedRef.current = { reportedDefault: reported };
        } catch (error) {
          if (!closed) {
            log.warn("Failed to enumerate audio input devices", error);
            setDevices([]);
            setStatus((error as { name?: string } | null)?.name === "NotFoundError" ? "ready" : "unavailable");
          }
          return;
        } finally {
          stream?.getTracks().forEach((track) => track.stop());
        }
        if (closed) return;
        setReportedDefault(grantedRef.current.reportedDefault);
      }
      await enumerate(true);
    })();

    media.addEventListener?.("devicechange", onChange);
    return () => {
      closed = true;
      media.removeEventListener?.("devicechange", onChange);
    };
  }, [enabled]);

  const selectDevice = useCallback((deviceId: string) => {
    setSelectedDeviceId(deviceId);
    savePreferredInputDevice(deviceId);
  }, []);

  return { devices, selectedDeviceId, reportedDefaultDeviceId, status, selectDevice };
}
