// One realtime connection: checks every frame, detects speech by energy,
// streams partial hypotheses and commits each segment's recognised text.
import { FRAME_BYTES, SAMPLE_RATE, checkFrame, rmsOf } from "./protocol.js";
import { createRecognizer } from "./recognizer.js";

const FRAME_SECONDS = FRAME_BYTES / 2 / SAMPLE_RATE;
const MAX_SEGMENT_SECONDS = 8;
const MAX_FRAME_TIMES = 20_000;

export function createSession({ ws, id, check, settings, takeQueuedText, now, onError }) {
  const record = {
    id,
    query: check.pairs,
    openedAt: now(),
    frames: 0,
    bytes: 0,
    frameSizes: {},
    seconds: 0,
    rms: 0,
    frameTimes: [],
    violations: [],
    sent: [],
    commits: [],
    clientClose: null,
    serverClose: null,
    closedAt: null,
    recognizerError: null,
    recognizerReady: false,
  };
  let sumSquares = 0;
  let audioSeconds = 0;
  let segment = null;
  let latestPartial = "";
  let partialTimer = null;
  let commitChain = Promise.resolve();
  let closed = false;

  const recognizer = createRecognizer({
    onPartial: (text) => {
      if (segment) latestPartial = text;
    },
    onReady: () => {
      record.recognizerReady = true;
    },
    onError: (err) => {
      record.recognizerError = err.message;
      onError?.(err);
    },
  });

  function send(message) {
    if (closed || ws.readyState !== ws.OPEN) return;
    record.sent.push(message.message_type ?? "(raw)");
    ws.send(typeof message.raw === "string" ? message.raw : JSON.stringify(message));
  }

  function startSegment() {
    segment = { startSeconds: audioSeconds, seconds: 0, silentSeconds: 0 };
    latestPartial = "";
    clearInterval(partialTimer);
    partialTimer = setInterval(() => {
      if (segment) send({ message_type: "partial_transcript", text: latestPartial });
    }, settings.partialIntervalMs);
  }

  function commitSegment() {
    const seg = segment;
    segment = null;
    clearInterval(partialTimer);
    partialTimer = null;
    const finished = recognizer.finish();
    commitChain = commitChain.then(async () => {
      // A text queued by now stands in for the recognition, so its commit
      // does not wait for the recogniser, which a busy machine slows far below
      // real time; one queued while it recognises still takes its place.
      let queued = takeQueuedText();
      const result = queued === undefined ? await finished : { text: "", words: [] };
      queued ??= takeQueuedText();
      const text = queued ?? result.text;
      if (!text) return;
      const words =
        queued !== undefined
          ? spreadWords(queued, seg)
          : result.words.map((w) => ({
              text: w.text,
              start: round(seg.startSeconds + w.start),
              end: round(seg.startSeconds + w.end),
            }));
      record.commits.push({
        text,
        startSeconds: round(seg.startSeconds),
        seconds: round(seg.seconds),
        recognised: result.text,
      });
      send({ message_type: "committed_transcript", text });
      send({
        message_type: "committed_transcript_with_timestamps",
        text,
        language_code: check.languageCode ?? "en",
        words: words.map((w) => ({ text: w.text, start: w.start, end: w.end, type: "word", logprob: 0 })),
      });
    });
  }

  function onFrame(data, isBinary) {
    if (isBinary) {
      reject("frames must be text");
      return;
    }
    const text = data.toString("utf8");
    const frame = checkFrame(text);
    if (frame.problem) {
      reject(frame.problem);
      return;
    }
    const rms = rmsOf(frame.pcm);
    record.frames++;
    record.bytes += frame.pcm.length;
    record.frameSizes[frame.pcm.length] = (record.frameSizes[frame.pcm.length] ?? 0) + 1;
    if (record.frameTimes.length < MAX_FRAME_TIMES) record.frameTimes.push(now());
    sumSquares += rms * rms;
    record.rms = Math.round(Math.sqrt(sumSquares / record.frames) * 10) / 10;
    const speech = rms >= settings.speechRms;
    if (speech && !segment) startSegment();
    if (segment) {
      recognizer.feed(frame.pcm);
      segment.seconds += FRAME_SECONDS;
      segment.silentSeconds = speech ? 0 : segment.silentSeconds + FRAME_SECONDS;
      if (segment.silentSeconds >= check.silenceSeconds - 1e-9 || segment.seconds >= MAX_SEGMENT_SECONDS)
        commitSegment();
    }
    audioSeconds += FRAME_SECONDS;
    record.seconds = round(audioSeconds);
  }

  function reject(problem) {
    record.violations.push(problem);
    send({ message_type: "error", error: `Invalid audio frame: ${problem}` });
  }

  ws.on("message", onFrame);
  ws.on("close", (code, reason) => {
    closed = true;
    record.closedAt = now();
    if (!record.serverClose) record.clientClose = { code, reason: reason.toString("utf8") };
    clearInterval(partialTimer);
    recognizer.close();
  });
  ws.on("error", () => {});

  return {
    record,
    send,
    get open() {
      return !closed;
    },
    startSession() {
      recognizer.warm();
      send({
        message_type: "session_started",
        session_id: id,
        config: {
          sample_rate: SAMPLE_RATE,
          audio_format: `pcm_${SAMPLE_RATE}`,
          commit_strategy: "vad",
          vad_silence_threshold_secs: check.silenceSeconds,
          language_code: check.languageCode,
          include_timestamps: true,
        },
      });
    },
    closeFromServer(code, reason) {
      record.serverClose = { code, reason };
      ws.close(code, reason);
    },
    drop() {
      record.serverClose = { dropped: true };
      ws.terminate();
    },
    /** Resolves once every pending commit is sent (tests). */
    settled: () => commitChain,
  };
}

function round(v) {
  return Math.round(v * 1000) / 1000;
}

/** Queued texts get even word times over their segment. */
function spreadWords(text, seg) {
  const words = text.split(/\s+/).filter(Boolean);
  const span = Math.max(seg.seconds - seg.silentSeconds, FRAME_SECONDS);
  return words.map((w, i) => ({
    text: w,
    start: round(seg.startSeconds + (span * i) / words.length),
    end: round(seg.startSeconds + (span * (i + 1)) / words.length),
  }));
}
