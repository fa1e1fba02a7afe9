// The microphones the web view offers, with the user's stored choice. In the
// desktop program the list is the sound server's sources, which the native
// recorder opens; each is matched by its name to the web view's device of
// the same microphone, for what listens through the web view (meter, captions).
import { useCallback, useEffect, useRef, useState } from "react";
import * as z from "zod/mini";
import { createLogger } from "@shell/lib/logger";
import { errorText, invoke, nativeGlobal } from "@shell/platform/invoke";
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
  /** The web view's device of the selection ("" for its default). */
  captureDeviceId: string;
  /** The list is the sound server's: the native recorder records the selection. */
  nativeSources: boolean;
  selectDevice(deviceId: string): void;
}

interface InputList {
  devices: AudioInputDevice[];
  /** Listed id → the web view's id of the same microphone. */
  captureIds: Map<string, string>;
  /** The sound server's default source, when the list comes from there. */
  nativeDefault?: string;
}

// A desktop program without the native sound recorder answers so; it then records through the web view.
const isMissingCommand = (error: unknown) => /^command \S+ not found$/.test(errorText(error));

async function webInputs(media: MediaDevices): Promise<AudioInputDevice[]> {
  const all = await media.enumerateDevices();
  return all
    .filter((d) => d.kind === "audioinput" && isRealInputDeviceId(d.deviceId))
    .map((d) => ({ deviceId: d.deviceId, label: d.label }));
}

const nativeSourcesSchema = z.object({
  defaultSourceId: z.nullable(z.string()),
  sources: z.array(z.object({ id: z.string().check(z.minLength(1)), label: z.string() })),
});

async function listInputs(media: MediaDevices): Promise<InputList> {
  const web = await webInputs(media);
  const asWeb = { devices: web, captureIds: new Map(web.map((d) => [d.deviceId, d.deviceId])) };
  if (!nativeGlobal()) return asWeb;
  let listed: unknown;
  try {
    listed = await invoke("list_audio_sources");
  } catch (error) {
    if (isMissingCommand(error)) return asWeb;
    throw error;
  }
  const answer = nativeSourcesSchema.parse(listed);
  const devices = answer.sources.map((s) => ({ deviceId: s.id, label: s.label }));
  const byLabel = new Map(web.filter((d) => d.label).map((d) => [d.label, d.deviceId]));
  const captureIds = new Map(devices.map((d) => [d.deviceId, byLabel.get(d.label) ?? ""]));
  return { devices, captureIds, nativeDefault: answer.defaultSourceId ?? "" };
}

export function useAudioInputDevices({ enabled = true }: { enabled?: boolean } = {}): AudioInputDevicesState {
  const [devices, setDevices] = useState<AudioInputDevice[]>([]);
  const [selectedDeviceId, setSelectedDeviceId] = useState("");
  const [reportedDefaultDeviceId, setReportedDefault] = useState("");
  const [status, setStatus] = useState<AudioInputStatus>("loading");
  const [captureIds, setCaptureIds] = useState<Map<string, string>>(new Map());
  const [nativeSources, setNativeSources] = useState(false);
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
        const { devices: list, captureIds: ids, nativeDefault } = await listInputs(media);
        if (closed || mine !== request) return;
        setDevices(list);
        setCaptureIds(ids);
        setNativeSources(nativeDefault !== undefined);
        if (nativeDefault !== undefined && grantedRef.current) {
          grantedRef.current.reportedDefault = nativeDefault;
          setReportedDefault(nativeDefault);
        }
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

  const captureDeviceId = captureIds.get(selectedDeviceId) ?? (nativeSources ? "" : selectedDeviceId);
  return { devices, selectedDeviceId, reportedDefaultDeviceId, status, captureDeviceId, nativeSources, selectDevice };
}
