// Microphone samples to the speech service's audio frames: 16-bit PCM,
// base64, and a resampler for engines that will not run a 16 kHz context.

/** Float samples to signed 16-bit integers: clamped, negatives ×32768, others ×32767, cut toward zero. */
export function floatTo16BitPcm(samples: Float32Array): Int16Array {
  const out = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; i++) {
    let s = samples[i]!;
    // NaN fails both comparisons; it would otherwise become 0 only by luck of the typed array.
    if (!(s === s)) s = 0;
    else if (s > 1) s = 1;
    else if (s < -1) s = -1;
    out[i] = s < 0 ? Math.trunc(s * 32768) : Math.trunc(s * 32767);
  }
  return out;
}

const CHUNK = 0x2000;

/** Standard base64 with padding of the integers as little-endian bytes. */
export function pcm16ToBase64(pcm: Int16Array): string {
  const bytes = littleEndianBytes(pcm);
  // One text per block of bytes, not one per sample.
  const parts: string[] = [];
  for (let i = 0; i < bytes.length; i += CHUNK) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK) as unknown as number[]));
  }
  return btoa(parts.join(""));
}

const HOST_IS_LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

function littleEndianBytes(pcm: Int16Array): Uint8Array {
  if (HOST_IS_LITTLE_ENDIAN) return new Uint8Array(pcm.buffer, pcm.byteOffset, pcm.byteLength);
  const bytes = new Uint8Array(pcm.length * 2);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < pcm.length; i++) view.setInt16(i * 2, pcm[i]!, true);
  return bytes;
}

/** The text frame of one buffer, keys in the service's order. */
export function audioChunkMessage(samples: Float32Array, sampleRate: number): string {
  return JSON.stringify({
    message_type: "input_audio_chunk",
    audio_base_64: pcm16ToBase64(floatTo16BitPcm(samples)),
    sample_rate: sampleRate,
  });
}

const HALF_TAPS = 24;
const TAPS = HALF_TAPS * 2;
// Kernel rows for fractional positions in steps of 1/PHASES, so the audio
// callback does no trigonometry.
const PHASES = 256;

function kernelTable(cutoff: number): Float32Array[] {
  const rows: Float32Array[] = [];
  for (let p = 0; p <= PHASES; p++) {
    const frac = p / PHASES;
    const row = new Float32Array(TAPS);
    let norm = 0;
    for (let t = 0; t < TAPS; t++) {
      // Tap t reads input base - HALF_TAPS + 1 + t; its distance from the output position:
      const x = frac + HALF_TAPS - 1 - t;
      const w = 0.5 + 0.5 * Math.cos((Math.PI * x) / (HALF_TAPS + 1));
      const arg = Math.PI * cutoff * x;
      const h = (x === 0 ? 1 : Math.sin(arg) / arg) * w;
      row[t] = h;
      norm += h;
    }
    for (let t = 0; t < TAPS; t++) row[t]! /= norm;
    rows.push(row);
  }
  return rows;
}

/**
 * Streaming windowed-sinc resampler. Input of any block size goes in; output
 * comes out in blocks of exactly `blockSize` samples at the target rate. The
 * kernel's cut-off sits below the lower Nyquist frequency, so tones above
 * 8 kHz do not fold back into speech when going down to 16 kHz.
 */
export class Resampler {
  private readonly step: number;
  private readonly kernel: Float32Array[];
  private history: Float32Array;
  // Position of the next output sample, in input samples from history[0].
  private position = HALF_TAPS;
  private pending: Float32Array;
  private filled = 0;

  constructor(
    readonly fromRate: number,
    readonly toRate: number,
    readonly blockSize = 4096,
  ) {
    if (!(fromRate > 0) || !(toRate > 0)) throw new Error(`Unsupported sample rates ${fromRate} → ${toRate}`);
    this.step = fromRate / toRate;
    this.kernel = kernelTable(Math.min(1, toRate / fromRate) * 0.9);
    this.pending = new Float32Array(blockSize);
    // Leading silence so the first output sample has a full left side.
    this.history = new Float32Array(HALF_TAPS);
  }

  /** Feeds samples; calls onBlock for every completed output block. */
  push(input: Float32Array, onBlock: (block: Float32Array) => void): void {
    const joined = new Float32Array(this.history.length + input.length);
    joined.set(this.history);
    joined.set(input, this.history.length);
    let pos = this.position;
    while (pos + HALF_TAPS < joined.length) {
      const base = Math.floor(pos);
      const row = this.kernel[Math.round((pos - base) * PHASES)]!;
      const first = base - HALF_TAPS + 1;
      let acc = 0;
      for (let t = 0; t < TAPS; t++) acc += joined[first + t]! * row[t]!;
      this.pending[this.filled++] = acc;
      if (this.filled === this.blockSize) {
        onBlock(this.pending);
        this.pending = new Float32Array(this.blockSize);
        this.filled = 0;
      }
      pos += this.step;
    }
    // Keep what the next kernel still needs.
    const keepFrom = Math.max(0, Math.floor(pos) - HALF_TAPS);
    this.history = joined.slice(keepFrom);
    this.position = pos - keepFrom;
  }
}
