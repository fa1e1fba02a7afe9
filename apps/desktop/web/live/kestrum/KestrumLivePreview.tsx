// The live picture and sound of the chosen Kestrum, with a mute toggle and a level meter.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Volume2Icon, VolumeXIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { RemoteTrackLevelMeter } from "../../media/meters/RemoteTrackLevelMeter";
import type { KestrumPhase } from "./kestrumsApi";
import { createPreviewRoom, previewRoomSupported, type PreviewRoom, type PreviewTrack } from "./previewRoom";

export const PREVIEW_CONNECT_DELAY_MS = 250;

export interface KestrumLivePreviewProps {
  livekitUrl: string;
  viewerToken: string;
  cameraName: string | null;
  muted: boolean;
  onToggleMute: () => void;
  onPlaying: () => void;
  onEnded: () => void;
  onError: (message: string) => void;
  children?: ReactNode;
}

const messageOf = (reason: unknown): string => (reason instanceof Error ? reason.message : String(reason));

/** A failure text as it may be logged or shown: the viewer token, wherever it appears, is cut out. */
export function withoutToken(text: string, token: string): string {
  const cut = token ? text.split(token).join("[token]") : text;
  return cut.replace(/(access_token=)[^&\s"']+/g, "$1[token]");
}

export function KestrumLivePreview(p: KestrumLivePreviewProps) {
  const { t } = useTranslation();
  const supported = previewRoomSupported();
  const video = useRef<HTMLVideoElement>(null);
  const [meterTrack, setMeterTrack] = useState<PreviewTrack | null>(null);
  const audioElement = useRef<HTMLMediaElement | null>(null);
  const muted = useRef(p.muted);
  // The host's callbacks, read when an event arrives, so a new callback never reconnects.
  const callbacks = useRef(p);
  callbacks.current = p;

  useEffect(() => {
    muted.current = p.muted;
    if (audioElement.current) audioElement.current.muted = p.muted;
  }, [p.muted]);

  const { livekitUrl, viewerToken } = p;
  useEffect(() => {
    if (!supported) return;
    let tornDown = false;
    let room: PreviewRoom | null = null;
    let videoTrack: PreviewTrack | null = null;
    let audio: { element: HTMLMediaElement; track: PreviewTrack } | null = null;
    const dropAudio = () => {
      audio?.element.remove();
      audio = null;
      audioElement.current = null;
      setMeterTrack(null);
    };
    const handlers = {
      trackSubscribed(track: PreviewTrack) {
        if (track.kind === "video") {
          if (video.current) track.attach(video.current);
          videoTrack = track;
          callbacks.current.onPlaying();
          return;
        }
        if (audio) {
          audio.track.detach();
          dropAudio();
        }
        const element = track.attach();
        element.muted = muted.current;
        audio = { element, track };
        audioElement.current = element;
        setMeterTrack(track);
      },
      trackUnsubscribed(track: PreviewTrack) {
        for (const element of track.detach()) if (element !== video.current) element.remove();
        if (audio?.track === track) dropAudio();
        if (videoTrack === track) videoTrack = null;
      },
      disconnected() {
        callbacks.current.onEnded();
      },
    };
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const created = await createPreviewRoom();
          if (tornDown) return;
          room = created;
          room.setHandlers(handlers);
          await room.connect(livekitUrl, viewerToken);
        } catch (reason) {
          if (!tornDown) callbacks.current.onError(withoutToken(messageOf(reason), viewerToken));
        }
      })();
    }, PREVIEW_CONNECT_DELAY_MS);
    return () => {
      tornDown = true;
      clearTimeout(timer);
      room?.setHandlers(null);
      // eslint-disable-next-line react-hooks/exhaustive-deps -- detaches from the element still mounted at teardown, if any
      if (videoTrack && video.current) videoTrack.detach(video.current);
      videoTrack = null;
      dropAudio();
      void room?.disconnect().catch(() => undefined);
    };
  }, [livekitUrl, viewerToken, supported]);

  const label = p.cameraName
    ? t("kestrum.accessibility.videoLabelNamed", { name: p.cameraName })
    : t("kestrum.accessibility.videoLabel");
  return (
    <div className="flex w-full flex-col gap-4">
      <div className="relative mx-auto aspect-video w-full max-w-3xl overflow-hidden rounded-xl bg-black">
        {supported ? (
          <video ref={video} aria-label={label} autoPlay playsInline muted className="size-full object-contain" />
        ) : (
          <p className="flex size-full items-center justify-center p-6 text-center text-sm text-white/80">
            {t("kestrum.errors.previewUnsupported")}
          </p>
        )}
      </div>
      <div className="mx-auto flex w-full max-w-3xl items-center gap-3">
        <Button
          size="icon"
          variant="outline"
          aria-pressed={p.muted}
          aria-label={t(p.muted ? "kestrum.actions.unmutePreviewAudio" : "kestrum.actions.mutePreviewAudio")}
          onClick={p.onToggleMute}
        >
          {p.muted ? <VolumeXIcon aria-hidden="true" /> : <Volume2Icon aria-hidden="true" />}
        </Button>
        <div className="min-w-0 flex-1">
          <RemoteTrackLevelMeter audioTrack={meterTrack} muted={p.muted} />
        </div>
      </div>
      {p.children}
    </div>
  );
}

const PHASE_KEYS: Record<KestrumPhase, string> = {
  STANDBY: "kestrum.phases.STANDBY",
  PREPARE_PREVIEW: "kestrum.phases.PREPARE_PREVIEW",
  PREVIEWING: "kestrum.phases.PREVIEWING",
};

export function KestrumPhaseStatus({ phase, loadingMessage }: { phase: KestrumPhase; loadingMessage: string }) {
  const { t } = useTranslation();
  const label = t(PHASE_KEYS[phase]);
  return (
    <span role="status" aria-live="polite" className="sr-only" data-testid="kestrum-phase-status">
      {loadingMessage ? `${label}: ${loadingMessage}` : label}
    </span>
  );
}
