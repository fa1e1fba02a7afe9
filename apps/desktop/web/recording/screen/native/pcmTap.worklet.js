/* global AudioWorkletProcessor, sampleRate, currentFrame, registerProcessor */
// Taps the recording's mixed sound: interleaved stereo float batches of
// 100 ms posted to the page, which sends them to the native recorder. Each
// carries the wall clock when it was rendered and the context's frame count
// at its end: on a busy machine this thread falls seconds behind and catches
// up later, and the page needs to know when the sound was heard.
class PcmTap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.frames = Math.round(sampleRate / 10);
    this.batch = new Float32Array(this.frames * 2);
    this.filled = 0;
  }
  process(inputs) {
    const input = inputs[0];
    const left = input && input[0];
    const right = (input && input[1]) || left;
    // An input with nothing connected has no channels: its quantum is silence,
    // so the sample count keeps pace with the context's clock.
    const length = left ? left.length : 128;
    for (let i = 0; i < length; i++) {
      this.batch[this.filled * 2] = left ? left[i] : 0;
      this.batch[this.filled * 2 + 1] = left ? right[i] : 0;
      this.filled++;
      if (this.filled === this.frames) {
        this.port.postMessage({ batch: this.batch, renderedAt: Date.now(), endFrame: currentFrame + i + 1 }, [
          this.batch.buffer,
        ]);
        this.batch = new Float32Array(this.frames * 2);
        this.filled = 0;
      }
    }
    return true;
  }
}
registerProcessor("cv-pcm-tap", PcmTap);
