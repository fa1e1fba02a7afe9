// Cost of turning one 4096-frame microphone buffer into its speech frame
// (target: at most 0.5 ms), beside a floor: base64 of the same 8192 bytes
// already laid out, which any framing must pay.
import { bench, describe } from "vitest";
import { Resampler, audioChunkMessage } from "../media/captions/scribeAudio";

const buffer = new Float32Array(4096).map((_, i) => 0.6 * Math.sin(i / 7) + 0.1 * Math.sin(i / 3));
const laidOut = String.fromCharCode(...new Uint8Array(new Int16Array(4096).fill(1234).buffer));
const engineBuffer = new Float32Array(4096).map((_, i) => Math.sin(i / 9));
const resampler = new Resampler(48000, 16000, 4096);

describe("speech frame of one 4096-frame buffer", () => {
  bench("convert, base64 and frame (target ≤ 0.5 ms)", () => void audioChunkMessage(buffer, 16000));
  bench("floor: base64 of 8192 bytes already laid out", () => void btoa(laidOut));
  bench("resample one 48 kHz engine buffer (fallback path)", () => resampler.push(engineBuffer, () => undefined));
});
