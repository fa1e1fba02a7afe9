// The waveform's data path: the media streamed into one buffer, decoded at
// 3 kHz and reduced to 8,000 peaks.
import { bookmarkColourOptions, DEFAULT_BOOKMARK_COLOUR } from "../bookmarks";

export const PEAK_COUNT = 8000;
export const DECODE_SAMPLE_RATE = 3000;
/** Beyond this a download is cancelled: a long video would exhaust the web process. */
export const MAX_WAVEFORM_BYTES = 512 * 1024 * 1024;

export class WaveformTooLargeError extends Error {
  override name = "WaveformTooLargeError";
}

export interface DownloadProgress {
  (received: number, expected: number): void;
}

/**
 * Reads the body in chunks. With a Content-Length the chunks fill one buffer
 * of that size (no second copy); without, they are joined at the end.
 */
export async function readMediaBody(
  response: Response,
  onProgress: DownloadProgress,
  isCancelled: () => boolean,
  maxBytes = MAX_WAVEFORM_BYTES,
): Promise<Uint8Array | null> {
  if (!response.body) return null;
  const header = Number(response.headers.get("Content-Length"));
  const expected = Number.isSafeInteger(header) && header > 0 ? header : 0;
  const reader = response.body.getReader();
  if (expected > maxBytes) {
    await reader.cancel();
    throw new WaveformTooLargeError(`The media is ${expected} bytes`);
  }
  let buffer: Uint8Array | null = expected > 0 ? new Uint8Array(expected) : null;
  let chunks: Uint8Array[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (isCancelled()) {
      await reader.cancel().catch(() => undefined);
      return null;
    }
    if (done) break;
    if (received + value.length > maxBytes) {
      await reader.cancel().catch(() => undefined);
      throw new WaveformTooLargeError(`The media is over ${maxBytes} bytes`);
    }
    if (buffer && received + value.length <= buffer.length) buffer.set(value, received);
    else {
      // More than the header said: keep what came in and go on in chunks.
      if (buffer) {
        chunks = [buffer.subarray(0, received)];
        buffer = null;
      }
      chunks.push(value);
    }
    received += value.length;
    onProgress(received, expected);
  }
  if (buffer) return received === buffer.length ? buffer : buffer.subarray(0, received);
  const joined = new Uint8Array(received);
  let at = 0;
  for (const c of chunks) {
    joined.set(c, at);
    at += c.length;
  }
  return joined;
}

/** Peak per equal slice: the largest absolute sample; slices past the end are 0. */
export function computePeaks(
  channel: Float32Array,
  onProgress?: (percent: number) => void,
  count = PEAK_COUNT,
): Float32Array {
  const n = channel.length;
  const peaks = new Float32Array(count);
  const slice = Math.max(1, Math.floor(n / count));
  const every = Math.max(1, Math.floor(count / 100));
  for (let i = 0; i < count; i++) {
    const from = i * slice;
    const to = Math.min(from + slice, n);
    let max = 0;
    for (let j = from; j < to; j++) {
      const v = channel[j]!;
      const a = v < 0 ? -v : v;
      if (a > max) max = a;
    }
    peaks[i] = max;
    if (onProgress && i % every === 0) onProgress(Math.round((i / count) * 100));
  }
  return peaks;
}

/** Decodes at 3 kHz mono; the offline context is never rendered. */
export async function decodeAtLowRate(bytes: Uint8Array): Promise<AudioBuffer> {
  const context = new OfflineAudioContext(1, 1, DECODE_SAMPLE_RATE);
  // decodeAudioData detaches its argument: hand it the buffer itself when it is exact.
  const whole =
    bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength
      ? (bytes.buffer as ArrayBuffer)
      : (bytes.slice().buffer as ArrayBuffer);
  return context.decodeAudioData(whole);
}

/** A bookmark's region width: 8 px worth of time, at least a second. */
export function regionWidthSeconds(areaWidthPx: number | null, durationSeconds: number): number {
  const width = areaWidthPx && areaWidthPx > 0 ? areaWidthPx : 1000;
  return Math.max(1, 8 / (width / durationSeconds));
}

/** The CSS property of a bookmark colour's token; an unknown colour takes blue's. */
export function bookmarkColourProperty(colour: string): string {
  const option =
    bookmarkColourOptions.find((o) => o.value === colour) ??
    bookmarkColourOptions.find((o) => o.value === DEFAULT_BOOKMARK_COLOUR)!;
  const token = String(option.token);
  return /^var\((--[\w-]+)\)$/.exec(token)?.[1] ?? `--color-${token}`;
}

export const regionColour = (resolved: string) => `color-mix(in oklch, ${resolved} 20%, transparent)`;
