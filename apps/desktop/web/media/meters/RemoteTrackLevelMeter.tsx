// The level meter of a remote audio track (a call's other side), on its own
// audio graph without the band-pass filter.
import { useEffect, useState } from "react";
import { AudioLevelVisualiser } from "./AudioLevelVisualiser";

export interface RemoteAudioTrack {
  /** The platform track under the remote one, when it exposes it. */
  mediaStreamTrack?: MediaStreamTrack | null;
}

export function RemoteTrackLevelMeter({
  audioTrack,
  muted = false,
}: {
  audioTrack: RemoteAudioTrack | null;
  muted?: boolean;
}) {
  const [analyser, setAnalyser] = useState<AnalyserNode | null>(null);
  const track = audioTrack?.mediaStreamTrack ?? null;

  useEffect(() => {
    if (!track) {
      setAnalyser(null);
      return;
    }
    const context = new AudioContext();
    const source = context.createMediaStreamSource(new MediaStream([track]));
    const node = context.createAnalyser();
    node.fftSize = 256;
    node.smoothingTimeConstant = 0.8;
    source.connect(node);
    setAnalyser(node);
    return () => {
      source.disconnect();
      if (context.state !== "closed") void context.close().catch(() => {});
      setAnalyser(null);
    };
  }, [track]);

  return (
    <div className="h-12 w-full">
      <AudioLevelVisualiser analyserNode={analyser} muted={muted} />
    </div>
  );
}
