// What the realtime speech-to-text service accepts: the query of a
// connection and the audio frames.

export const REALTIME_PATH = "/v1/speech-to-text/realtime";
export const SAMPLE_RATE = 16000;
export const FRAME_BYTES = 8192;
export const ERROR_TYPES = ["error", "auth_error", "quota_exceeded", "rate_limited", "session_time_limit_exceeded"];

const REQUIRED = ["token", "include_timestamps", "audio_format", "commit_strategy"];
const OPTIONAL = ["language_code", "vad_silence_threshold_secs"];

/** The ordered query pairs, or the first thing wrong with them. */
export function checkQuery(search) {
  const pairs = [...new URLSearchParams(search)];
  const keys = pairs.map(([k]) => k);
  const q = Object.fromEntries(pairs);
  const problems = [];
  if (new Set(keys).size !== keys.length) problems.push("a key appears twice");
  const expected = [...REQUIRED, ...OPTIONAL.filter((k) => k in q)];
  const unknown = keys.filter((k) => !REQUIRED.includes(k) && !OPTIONAL.includes(k));
  if (unknown.length) problems.push(`unknown keys ${unknown.join(", ")}`);
  else if (keys.join("&") !== expected.join("&"))
    problems.push(`keys out of order: ${keys.join(", ")} (expected ${expected.join(", ")})`);
  if (q.include_timestamps !== "true") problems.push('include_timestamps must be "true"');
  if (q.audio_format !== `pcm_${SAMPLE_RATE}`) problems.push(`audio_format must be "pcm_${SAMPLE_RATE}"`);
  if (q.commit_strategy !== "vad") problems.push('commit_strategy must be "vad"');
  if ("language_code" in q && !/^[a-z]{2,3}$/.test(q.language_code))
    problems.push("language_code must be a language code");
  let silenceSeconds = 1.5;
  if ("vad_silence_threshold_secs" in q) {
    const v = q.vad_silence_threshold_secs;
    silenceSeconds = /^\d+(\.\d+)?$/.test(v) ? Number(v) : NaN;
    if (!(silenceSeconds >= 0.3 && silenceSeconds <= 3))
      problems.push("vad_silence_threshold_secs must be a number from 0.3 to 3");
  }
  return {
    pairs,
    keys,
    token: q.token ?? "",
    languageCode: q.language_code ?? null,
    silenceSeconds,
    problem: problems[0] ?? null,
  };
}

/** The PCM of one audio frame, or the first thing wrong with it. */
export function checkFrame(text) {
  let m;
  try {
    m = JSON.parse(text);
  } catch {
    return { problem: "frame is not JSON" };
  }
  if (m === null || typeof m !== "object" || Array.isArray(m)) return { problem: "frame is not an object" };
  const keys = Object.keys(m).join(",");
  if (m.message_type !== "input_audio_chunk")
    return { problem: `unexpected message_type ${JSON.stringify(m.message_type)}` };
  if (keys !== "message_type,audio_base_64,sample_rate")
    return { problem: `frame keys must be message_type, audio_base_64, sample_rate in that order, not ${keys}` };
  if (m.sample_rate !== SAMPLE_RATE) return { problem: `sample_rate must be the number ${SAMPLE_RATE}` };
  if (
    typeof m.audio_base_64 !== "string" ||
    !/^[A-Za-z0-9+/]*={0,2}$/.test(m.audio_base_64) ||
    m.audio_base_64.length % 4 !== 0
  ) {
    return { problem: "audio_base_64 must be standard base64 with padding" };
  }
  const pcm = Buffer.from(m.audio_base_64, "base64");
  if (pcm.length !== FRAME_BYTES)
    return { problem: `audio_base_64 must decode to ${FRAME_BYTES} bytes, not ${pcm.length}` };
  return { pcm };
}

/** Root mean square of 16-bit little-endian PCM, in sample units. */
export function rmsOf(pcm) {
  const n = pcm.length >> 1;
  if (n === 0) return 0;
  let sum = 0;
  for (let i = 0; i < n; i++) {
    const s = pcm.readInt16LE(i * 2);
    sum += s * s;
  }
  return Math.sqrt(sum / n);
}
