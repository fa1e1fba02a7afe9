// The waveform in the player bar, following the viewer's playback time.
import { useCurrentTimeMs } from "../playback/CurrentTimeContext";
import { WaveformScrubber, type WaveformScrubberProps } from "./WaveformScrubber";

export function LiveWaveform(p: Omit<WaveformScrubberProps, "currentTimeMs" | "visible" | "heightPx">) {
  const currentTimeMs = useCurrentTimeMs();
  return <WaveformScrubber {...p} currentTimeMs={currentTimeMs} visible heightPx={32} />;
}
