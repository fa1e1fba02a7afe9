// Processed sessions for the session viewer, with real media where the set-up
// script made it (scripts/make-session-media.sh): an audio lecture of two
// speakers whose word times are exact, a VP8/Opus video, a PDF, a Kestrum
// recording, one with completed professional notes, one without media, and
// one with a quiz and supplementary files.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { makePdf } from "./pdf.js";
import { WAV } from "./routes/media.js";
import { dubOnRequest } from "./routes/voices.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const DEFAULT_MEDIA_DIR = join(repo, "build", "session-media");

const FALLBACK_WORDS = ["Today", "we", "look", "at", "motion."].map((text, i) => ({
  text,
  start: 0.2 + i * 0.3,
  end: 0.4 + i * 0.3,
  speaker_id: i < 3 ? 0 : 1,
}));

function readMedia(dir) {
  const file = (name) => join(dir, name);
  const audio = existsSync(file("lecture.wav")) ? readFileSync(file("lecture.wav")) : null;
  const words = existsSync(file("lecture-words.json"))
    ? JSON.parse(readFileSync(file("lecture-words.json"), "utf8"))
    : FALLBACK_WORDS;
  const video = existsSync(file("lecture-video.webm")) ? readFileSync(file("lecture-video.webm")) : null;
  const dub = existsSync(file("lecture-dub.wav")) ? readFileSync(file("lecture-dub.wav")) : null;
  const dubWords = existsSync(file("lecture-dub-words.json"))
    ? JSON.parse(readFileSync(file("lecture-dub-words.json"), "utf8"))
    : words.map((w) => ({ ...w, start: w.start * 1.25, end: w.end * 1.25 }));
  const speech = existsSync(file("speech.mp3")) ? readFileSync(file("speech.mp3")) : null;
  return { audio, words, video, dub, dubWords, speech };
}

const iso = (ms) => new Date(ms).toISOString();

/** Adds the viewer's sessions to a state; answers their ids by name. */
export function seedViewerSessions(state, { mediaDir = process.env.CORVANE_SESSION_MEDIA || DEFAULT_MEDIA_DIR } = {}) {
  const { audio, words, video, dub, dubWords, speech } = readMedia(mediaDir);
  const { student, instructor, notetaker } = state.demo;
  const base = Date.UTC(2025, 9, 6, 9, 0, 0);
  const wavSeconds = audio ? (audio.length - 44) / (16000 * 2) : 2;
  state.media ??= new Map();
  state.voiceAudio ??= new Map();
  if (speech) state.speechMp3 = speech;
  // The reading voice Ember: its dub is made when first asked for.
  const emberOf = (upload, list, ready) => {
    const audioId = `dub-ember-${upload.id}`;
    state.voiceAudio.set(audioId, { bytes: dub ?? WAV, contentType: "audio/wav" });
    const voice = {
      voiceId: "voice-ember",
      name: "Ember",
      description: "A calm, slower reading voice",
      accents: ["British"],
      status: ready ? "ready" : "not-generated",
    };
    const track = { id: audioId, alignmentJson: list };
    return ready ? { voice, track } : dubOnRequest(state, voice, track);
  };
  const ids = {};
  let n = 0;
  const uploadOf = (sessionId, over) => {
    n += 1;
    const t = iso(base + n * 60_000);
    return {
      id: `viewer-upload-${String(n).padStart(2, "0")}`,
      sessionId,
      type: "cv-desktop-recording",
      filename: "recording.wav",
      title: null,
      mimeType: "audio/wav",
      status: "completed",
      duration: Math.round(wavSeconds * 1000),
      fileSize: audio?.length ?? WAV.length,
      createdAt: t,
      updatedAt: t,
      deletedAt: null,
      ...over,
    };
  };
  const add = (name, owner, title, uploads, extra = {}) => {
    const id = `viewer-session-${name}`;
    const t = iso(base + Object.keys(ids).length * 3_600_000);
    const session = {
      id,
      userId: owner.id,
      title,
      createdAt: t,
      updatedAt: t,
      originalCreatedAt: t,
      deletedAt: null,
      archivedAt: null,
      isShared: false,
      folderId: null,
      noteTakerId: null,
      kestrumHardwareId: null,
      orders: [],
      ...extra,
      uploads: uploads(id),
    };
    state.sessions.set(id, session);
    ids[name] = id;
    return session;
  };
  const withWords = (upload, list = words) => {
    state.voices.set(upload.id, [
      {
        voice: {
          voiceId: "default",
          name: "Original audio",
          description: "The recording's own voice",
          accents: [],
          status: "ready",
        },
        track: { id: `voice-${upload.id}`, alignmentJson: list },
      },
    ]);
    state.bookmarks.set(upload.id, []);
    state.media.set(upload.id, { bytes: audio ?? WAV, contentType: "audio/wav" });
    return upload;
  };

  const audioSession = add("audio", student, "Forces and friction (two speakers)", (id) => [
    withWords(
      uploadOf(id, {
        abstract: "A short exchange on forces and friction.",
        keywords: JSON.stringify(["forces", "friction", "motion"]),
      }),
    ),
  ]);
  const audioUpload = audioSession.uploads[0];
  state.voices.get(audioUpload.id).push(emberOf(audioUpload, dubWords, false));
  const videoSession = add("video", student, "Bouncing ball demonstration", (id) => [
    uploadOf(id, {
      type: "cv-video",
      mimeType: "video/webm",
      filename: "demo.webm",
      duration: 5000,
      fileSize: video?.length ?? 0,
    }),
  ]);
  const vid = videoSession.uploads[0];
  const videoWords = ["Watch", "the", "ball", "bounce.", "It", "keeps", "moving", "across", "the", "screen."].map(
    (text, i) => ({ text, start: 0.3 + i * 0.45, end: 0.65 + i * 0.45, speaker_id: 0 }),
  );
  state.voices.set(vid.id, [
    {
      voice: { voiceId: "default", name: "Original audio", description: "", accents: [], status: "ready" },
      track: { id: `voice-${vid.id}`, alignmentJson: videoWords },
    },
    emberOf(
      vid,
      videoWords.map((w) => ({ ...w, start: w.start * 1.2, end: w.end * 1.2 })),
      true,
    ),
  ]);
  state.bookmarks.set(vid.id, []);
  if (video) state.media.set(vid.id, { bytes: video, contentType: "video/webm" });

  const pdf = makePdf("Lecture slides: Newton's laws", 3);
  const pdfSession = add("pdf", student, "Newton's laws (slides)", (id) => [
    uploadOf(id, {
      type: "cv-document",
      mimeType: "application/pdf",
      filename: "slides.pdf",
      duration: null,
      fileSize: pdf.length,
    }),
  ]);
  state.media.set(pdfSession.uploads[0].id, { bytes: pdf, contentType: "application/pdf" });

  add("kestrum", student, "Lab recording (Kestrum)", (id) => [withWords(uploadOf(id, { uploadSource: "kestrum" }))], {
    kestrumHardwareId: "kestrum-0042",
  });
  add("shared", instructor, "Guest lecture: energy", (id) => [withWords(uploadOf(id))], { isShared: 1 });
  add("notetaker", instructor, "Seminar for note-taking", (id) => [withWords(uploadOf(id))], {
    noteTakerId: notetaker.id,
    orders: [
      {
        id: "viewer-order-nt",
        orderType: "pro-notes",
        orderStatus: "in-progress",
        createdAt: iso(base),
        noteTakerId: notetaker.id,
      },
    ],
  });
  add("pronotes", student, "Review session with professional notes", (id) => [withWords(uploadOf(id))], {
    orders: [
      {
        id: "viewer-order-done",
        orderType: "pro-notes",
        orderStatus: "completed",
        createdAt: iso(base),
        noteTakerId: notetaker.id,
      },
    ],
  });
  add("nomedia", student, "Planning meeting (no media)", () => []);
  add("quiz", student, "Quiz practice", (id) => [
    withWords(
      uploadOf(id, {
        quiz: JSON.stringify([
          { question: "What opposes motion between surfaces?", answer: "Friction." },
          { question: "Name the unit of force.", answer: "The newton." },
        ]),
      }),
    ),
    uploadOf(id, {
      type: "cv-supplementary",
      mimeType: "application/pdf",
      title: "Worksheet",
      filename: "worksheet.pdf",
      fileSize: 20480,
      duration: null,
    }),
    uploadOf(id, {
      type: "cv-supplementary",
      mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      title: null,
      filename: "data.xlsx",
      fileSize: "1572864",
      duration: null,
    }),
  ]);
  // The shared session is the student's to read: a shared folder they belong to.
  const lectures = [...state.folders.values()].find((f) => f.members.some((m) => m.userId === student.id));
  if (lectures) state.sessions.get(ids.shared).folderId = lectures.id;
  return ids;
}
