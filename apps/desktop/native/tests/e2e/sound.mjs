// What the real-window recording checks measure in a stored file, and the
// test microphones of the test servers (scripts/test-microphone.sh).
import { execFileSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const microphoneScript = resolve(here, '../../../../../scripts/test-microphone.sh');

/** The test microphones: "corvane_mic" (660 Hz, the default input) and "corvane_mic2" (880 Hz). */
export const MICS = {
  corvane_mic: { label: 'Corvane Microphone', hz: 660 },
  corvane_mic2: { label: 'Corvane Headset', hz: 880 },
};

/** Switches a test microphone's tone, or pulls and puts back its plug. */
export function microphone(action, ...args) {
  execFileSync(microphoneScript, [...action.split(' '), ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}

/** True when the test servers have the test microphones. */
export const haveTestMicrophones = () => !!process.env.CORVANE_TEST_MIC_DIR;

/** Nothing on standard error while the whole file decodes. */
export function decodeErrors(file) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'null', '-'], { stdio: ['ignore', 'pipe', 'pipe'] })
    .toString()
    .trim();
}

/** Container, codecs and length in seconds (the last packet's end when the header has none). */
export function probe(file) {
  const info = JSON.parse(
    execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file]).toString(),
  );
  const codecs = info.streams.map((s) => `${s.codec_type}:${s.codec_name}`).sort();
  let seconds = Number(info.format.duration);
  if (!Number.isFinite(seconds)) {
    const rows = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'packet=pts_time,duration_time', '-of', 'csv=p=0', file])
      .toString()
      .trim()
      .split('\n')
      .map((l) => l.split(',').map(Number))
      .filter((r) => Number.isFinite(r[0]));
    seconds = Math.max(...rows.map(([pts, d]) => pts + (Number.isFinite(d) ? d : 0)));
  }
  return { format: info.format.format_name, codecs, seconds, headerSeconds: Number(info.format.duration) };
}

/** The decoded sound, mono at `rate`. */
export function decodedSound(file, rate) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vn', '-ac', '1', '-ar', String(rate), '-f', 'f32le', '-'], {
    maxBuffer: 256 * 1024 * 1024,
  });
  return new Float32Array(raw.buffer, raw.byteOffset, Math.floor(raw.length / 4));
}

/** Power at `freq` in `x` (Goertzel), per sample. */
export function goertzel(x, freq, rate) {
  const k = 2 * Math.cos((2 * Math.PI * freq) / rate);
  let s1 = 0;
  let s2 = 0;
  for (let i = 0; i < x.length; i++) {
    const s = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (x.length * x.length);
}

const OTHER_PITCHES = [250, 440, 660, 880, 1000, 1800];

/**
 * For each window of `windowMs`: "tone" when `hz` is clearly there and well
 * above other pitches, "quiet" when nearly nothing is heard, else "other".
 */
export function toneMap(sound, rate, hz, windowMs = 1000) {
  const size = Math.round((rate * windowMs) / 1000);
  const out = [];
  for (let at = 0; at + size <= sound.length; at += size) {
    const w = sound.subarray(at, at + size);
    let energy = 0;
    for (let i = 0; i < w.length; i++) energy += w[i] * w[i];
    const rms = Math.sqrt(energy / w.length);
    const power = goertzel(w, hz, rate);
    const others = OTHER_PITCHES.filter((f) => f !== hz).map((f) => goertzel(w, f, rate));
    if (power > 1e-5 && others.every((p) => power > p * 30)) out.push('tone');
    else if (rms < 0.003) out.push('quiet');
    else out.push('other');
  }
  return out;
}
