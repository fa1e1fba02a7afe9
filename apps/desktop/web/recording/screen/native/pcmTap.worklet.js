/* global AudioWorkletProcessor, sampleRate, registerProcessor */
// Taps the recording's mixed sound: interleaved stereo float batches of
// 100 ms posted to the page, which sends them to the native recorder.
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
    if (!left) return true;
    const right = input[1] || left;
    for (let i = 0; i < left.length; i++) {
      this.batch[this.filled * 2] = left[i];
      this.batch[this.filled * 2 + 1] = right[i];
      this.filled++;
      if (this.filled === this.frames) {
        this.port.postMessage(this.batch, [this.batch.buffer]);
        this.batch = new Float32Array(this.frames * 2);
        this.filled = 0;
      }
    }
    return true;
  }
}
registerProcessor("cv-pcm-tap", PcmTap);
