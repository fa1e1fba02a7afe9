// The level chain of the meter and the silence check. It only listens: the
// recorder records the unfiltered stream.

export const ANALYSER_FFT_SIZE = 256;

export function buildLevelChain(context: AudioContext, stream: MediaStream): AnalyserNode {
  const source = context.createMediaStreamSource(stream);
  const filter = context.createBiquadFilter();
  filter.type = "bandpass";
  filter.frequency.value = 1000;
  filter.Q.value = 0.5;
  const analyser = createMeterAnalyser(context);
  source.connect(filter);
  filter.connect(analyser);
  return analyser;
}

/** The analyser every level meter reads. */
export function createMeterAnalyser(context: BaseAudioContext): AnalyserNode {
  const analyser = context.createAnalyser();
  analyser.fftSize = ANALYSER_FFT_SIZE;
  analyser.smoothingTimeConstant = 0.85;
  analyser.minDecibels = -80;
  analyser.maxDecibels = -20;
  return analyser;
}

export function releaseStream(stream: MediaStream | null, context: AudioContext | null): void {
  stream?.getTracks().forEach((track) => track.stop());
  if (context && context.state !== "closed") void context.close().catch(() => {});
}
