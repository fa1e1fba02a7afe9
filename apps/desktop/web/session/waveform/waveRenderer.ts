// The drawing of given peaks with wavesurfer.js and its regions plugin, loaded
// on first use. It is given peaks and a duration and never a media address,
// so it never fetches or plays audio.
export interface WaveRegion {
  id: string;
  start: number;
  end: number;
  color: string;
}

export interface WaveRenderer {
  load(peaks: Float32Array, durationSeconds: number): void;
  setProgress(fraction: number): void;
  setColours(wave: string, progress: string): void;
  setRegions(regions: readonly WaveRegion[]): void;
  destroy(): void;
}

export async function createWaveRenderer(
  container: HTMLElement,
  colours: { wave: string; progress: string },
  peaks: Float32Array,
  durationSeconds: number,
): Promise<WaveRenderer> {
  const [{ default: WaveSurfer }, { default: RegionsPlugin }] = await Promise.all([
    import("wavesurfer.js"),
    import("wavesurfer.js/dist/plugins/regions.esm.js"),
  ]);
  const regions = RegionsPlugin.create();
  const ws = WaveSurfer.create({
    container,
    waveColor: colours.wave,
    progressColor: colours.progress,
    cursorColor: "transparent",
    cursorWidth: 0,
    barWidth: 3,
    barGap: 1,
    barRadius: 2,
    height: "auto",
    normalize: true,
    interact: false,
    hideScrollbar: true,
    fillParent: true,
    peaks: [peaks],
    duration: durationSeconds,
    plugins: [regions],
  });
  let duration = durationSeconds;
  return {
    load(next, seconds) {
      duration = seconds;
      // Options alone do not redraw. Given peaks and no address, a load fetches nothing.
      void ws.load("", [next], seconds).catch(() => undefined);
    },
    setProgress(fraction) {
      // Moves the drawing only: the renderer's own element has no source.
      ws.setTime(fraction * duration);
    },
    setColours(wave, progress) {
      ws.setOptions({ waveColor: wave, progressColor: progress });
    },
    setRegions(list) {
      regions.clearRegions();
      for (const r of list)
        regions.addRegion({ id: r.id, start: r.start, end: r.end, color: r.color, drag: false, resize: false });
    },
    destroy() {
      ws.destroy();
    },
  };
}
