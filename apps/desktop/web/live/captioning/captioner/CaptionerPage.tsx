// The route "/captioner/$sessionId": one live captioning session from the
// first heartbeat to the submitted audio. It owns the captioning state and
// every step; CaptionerView shows it and calls the steps.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBlocker, useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import type * as Y from "yjs";
import { useTranslation } from "@shell/i18n";
import { appConfig } from "@shell/config/env";
import { getAccessToken } from "@shell/api/client";
import {
  cacheRecoveryMedia,
  deleteRecoveryMediaById,
  readRecoveryMediaById,
} from "../../../data/recovery/recoveryMedia";
import { isNativeRecordingFile } from "../../../data/recovery/nativeRecordingFile";
import { recordingMediaType, uploadCaptionerAudio, type RecordingMedia } from "../../../data/uploads/multipartUpload";
import { useMainRegionHeight } from "@shell/layout/useMainRegionHeight";
import { useUploadRecoveryStore, type UploadRecoveryEntry } from "../../../data/recovery/uploadRecoveryStore";
import { fetchSessionDetail } from "../../../data/sessionDetail/sessionMedia";
import { useCaptionExport } from "../../../notes";
import { getNoteTakerInfo } from "../../../data/sessions/sessionsApi";
import { type NoteTakerSessionInfo } from "../../../data/sessions/types";
import {
  META_CAPTIONER_LAST_SEEN,
  META_PARTIAL,
  META_SESSION_ENDED,
  captionDocHasContent,
  captionFragmentOf,
  sessionMetaOf,
} from "../captionDoc";
import { useCaptionDoc, type CaptionDocProviderFactory } from "../useCaptionDoc";
import { useLiveCaptioning, type LiveCaptioningOptions } from "../../../media/captions/useLiveCaptioning";
import { getLiveCaptioningToken } from "../../../media/captions/LiveCaptioningTokenApi";
import type { CaptionBlock } from "../../../media/captions/captionVocabulary";
import type { CaptionEditorHandle } from "../editor/CaptionEditor";
import { toCaptionerSessionInfo } from "../../sessionTime";
import { hasCaptionerAudio } from "../captionerUploads";
import { currentGuestLinkBase, guestLink } from "../../guestLink";
import { CaptionerView } from "./CaptionerView";
import type { CaptionState } from "./CaptionerControls";
import type { UploadProgress } from "./CaptionerDialogs";
import {
  browserRecorderPlatform,
  showMicrophoneError,
  useCaptionerInputDevices,
  useCaptionerRecorder,
  type RecorderPlatform,
} from "./useCaptionerRecorder";

export const HEARTBEAT_MS = 5000;
export const SYNC_WAIT_MS = 10_000;
export const LANGUAGE_KEY = "cv-captioner-language-code";
export const NOTETAKER_DASHBOARD = "/notetaker-dashboard";
export const RECOVERY_BLOB_MISSING = "Recovery blob not found in IndexedDB";
export const NO_AUDIO_RECORDED = "The recorder delivered no audio";

export const recoveryIdOf = (sessionId: string) => `captioner-${sessionId}`;

/** The session name, or "Live Caption — " and today's date in en-GB form. */
export function submissionTitle(name: string | null | undefined, now: Date = new Date()): string {
  const trimmed = (name ?? "").trim();
  if (trimmed) return trimmed;
  const date = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short", year: "numeric" }).format(now);
  return `Live Caption — ${date}`;
}

/** The guest link, or null when this build has no address guests can open. */
export function guestUrlOf(sessionId: string, base: string | null): string | null {
  return base === null ? null : guestLink(base, sessionId);
}

export function isExpired(info: NoteTakerSessionInfo | null, now: number): boolean {
  if (!info?.end_time) return false;
  const end = Date.parse(info.end_time);
  return Number.isFinite(end) && now > end;
}

/** The entry kept while the audio is not safely uploaded. */
export function recoveryEntryOf(
  sessionId: string,
  title: string,
  rec: { mimeType: string; durationMs: number; audioBlob: RecordingMedia },
  now: number,
) {
  const { fileExtension } = recordingMediaType(rec.mimeType);
  return {
    recoveryId: recoveryIdOf(sessionId),
    type: "captioner-session",
    title,
    filename: `captioner-session.${fileExtension}`,
    mimeType: rec.mimeType,
    durationMs: rec.durationMs,
    blobSizeBytes: rec.audioBlob.size,
    createdAt: now,
    localSessionId: sessionId,
    // The desktop program's recording stays in its file; the entry names it.
    ...(isNativeRecordingFile(rec.audioBlob) ? { nativeRecordingId: rec.audioBlob.recordingId } : {}),
  } satisfies UploadRecoveryEntry;
}

function readLanguage(): string {
  try {
    return localStorage.getItem(LANGUAGE_KEY) ?? "";
  } catch {
    return "";
  }
}

/** Everything the page reaches outside with; tests hand in fakes. */
export interface CaptionerPageDeps {
  getSessionDetail: (id: string) => Promise<{ uploads: { type: string; status: string }[] }>;
  getNoteTakerInfo: (id: string) => Promise<NoteTakerSessionInfo | null>;
  collabServerUrl: string | null;
  createProvider?: CaptionDocProviderFactory;
  recorderPlatform: RecorderPlatform;
  getToken: () => Promise<string>;
  createScribeClient?: LiveCaptioningOptions["createClient"];
  uploadCaptionerAudio: typeof uploadCaptionerAudio;
  saveRecoveryBlob: (id: string, blob: RecordingMedia) => Promise<void>;
  readRecoveryBlob: (id: string) => Promise<RecordingMedia | null>;
  deleteRecoveryBlob: (id: string) => Promise<void>;
  /** How long a submission waits for the captions to reach the server before it says so. */
  syncWaitMs?: number;
  /** Where guest links point; null when this build has none. */
  guestLinkBase?: string | null;
}

export const defaultCaptionerPageDeps: CaptionerPageDeps = {
  getSessionDetail: fetchSessionDetail,
  getNoteTakerInfo,
  collabServerUrl: appConfig.collabServerUrl,
  recorderPlatform: browserRecorderPlatform,
  getToken: getLiveCaptioningToken,
  uploadCaptionerAudio,
  saveRecoveryBlob: cacheRecoveryMedia,
  readRecoveryBlob: readRecoveryMediaById,
  deleteRecoveryBlob: deleteRecoveryMediaById,
};

const collabToken = async () => (await getAccessToken()) ?? "";

const writeMeta = (doc: Y.Doc, key: string, value: string) => sessionMetaOf(doc).set(key, value);

export function CaptionerPage({
  sessionId,
  deps = defaultCaptionerPageDeps,
}: {
  sessionId: string;
  deps?: CaptionerPageDeps;
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [sessionChecked, setSessionChecked] = useState(false);
  const [sessionInfo, setSessionInfo] = useState<NoteTakerSessionInfo | null>(null);
  const [captionState, setCaptionStateValue] = useState<CaptionState>("idle");
  const [showEndModal, setShowEndModal] = useState(false);
  const [isSubmitting, setSubmitting] = useState(false);
  const [uploadError, setUploadError] = useState(false);
  const [uploadProgress, setUploadProgress] = useState<UploadProgress>({ current: 0, total: 0 });
  // A submission whose recorder gave nothing: nothing to upload, the captions stay.
  const [noAudio, setNoAudio] = useState(false);
  // The audio is on the service; the last captions are still on their way.
  const [awaitingSync, setAwaitingSync] = useState(false);
  const [languageCode, setLanguageCode] = useState(readLanguage);
  const [hasExistingContent, setHasExistingContent] = useState(false);
  const pendingRecoveryId = useRef<string | null>(null);
  // The audio of the last submission, for a retry when the cache could not keep it.
  const heldAudio = useRef<{ title: string; durationMs: number; blob: RecordingMedia | null } | null>(null);
  const editor = useRef<CaptionEditorHandle | null>(null);
  const queued = useRef<string[]>([]);
  const stateRef = useRef<CaptionState>("idle");
  const starting = useRef(false);
  const lastPartial = useRef("");

  const setCaptionState = useCallback((s: CaptionState) => {
    stateRef.current = s;
    setCaptionStateValue(s);
  }, []);

  const lastWrites = useMemo(() => [(doc: Y.Doc) => writeMeta(doc, META_CAPTIONER_LAST_SEEN, "0")], []);
  const { ydoc, isConnected, whenSynced, hasPendingChanges } = useCaptionDoc(
    deps.collabServerUrl,
    sessionId,
    "captioner",
    collabToken,
    {
      lastWrites,
      createProvider: deps.createProvider,
    },
  );
  const docRef = useRef(ydoc);
  docRef.current = ydoc;
  const pendingRef = useRef(hasPendingChanges);
  pendingRef.current = hasPendingChanges;

  const recorder = useCaptionerRecorder(deps.recorderPlatform);
  const devices = useCaptionerInputDevices({ sessionChecked, captionState, isSubmitting, uploadError });

  const appendText = useCallback((text: string) => editor.current?.appendText(text), []);

  // Committed text: queued lines first, in order, then this one.
  const onBlock = useCallback(
    (block: CaptionBlock) => {
      if (!editor.current) {
        queued.current.push(block.text);
        return;
      }
      for (const text of queued.current.splice(0)) appendText(text);
      appendText(block.text);
      writeMeta(docRef.current, META_PARTIAL, "");
    },
    [appendText],
  );

  const bindEditor = useCallback((handle: CaptionEditorHandle | null) => {
    editor.current = handle;
    // Lines that came before the editor are written as soon as it is there.
    if (handle && queued.current.length > 0) for (const text of queued.current.splice(0)) handle.appendText(text);
  }, []);

  const live = useLiveCaptioning(
    "recording",
    devices.captureDeviceId || undefined,
    deps.getToken,
    onBlock,
    languageCode || undefined,
    undefined,
    deps.createScribeClient,
    // The page pauses on a lost connection (audio kept): Resume goes on.
    "toast.liveCaptioningConnectionLostPaused",
  );
  const { liveCaptionActive, liveCaptionConnecting, captionPartial } = live;
  const liveRef = useRef(live);
  liveRef.current = live;
  if (liveCaptionActive) lastPartial.current = captionPartial;

  const { handleDownloadPdf, handleDownloadDocx } = useCaptionExport(editor, sessionId);
  const [height, fillMain] = useMainRegionHeight();

  // A submission whose upload failed earlier: offer its retry, so that a new
  // recording never replaces the audio that waits for it.
  const openWithPendingUpload = () => {
    const id = recoveryIdOf(sessionId);
    if (!useUploadRecoveryStore.getState().pendingSessions.some((e) => e.recoveryId === id)) return;
    pendingRecoveryId.current = id;
    setUploadError(true);
  };

  // Opening: is the session submitted already, and what is it?
  useEffect(() => {
    let open = true;
    setSessionChecked(false);
    deps
      .getSessionDetail(sessionId)
      .then((detail) => {
        if (!open) return;
        // Only audio the service has counts: an upload that never completed
        // leaves the session to be recorded or retried here.
        if (hasCaptionerAudio(detail.uploads)) {
          void navigate({ to: "/captioner/$sessionId/review", params: { sessionId }, replace: true });
          return;
        }
        openWithPendingUpload();
        setSessionChecked(true);
      })
      .catch(() => {
        if (!open) return;
        openWithPendingUpload();
        setSessionChecked(true);
      });
    deps
      .getNoteTakerInfo(sessionId)
      .then((info) => {
        if (open) setSessionInfo(info);
      })
      .catch(() => {});
    return () => {
      open = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- checks once per session, with the callbacks as they are then
  }, [sessionId]);

  // Heartbeat from opening to closing; the closing "0" is a last write of the document.
  useEffect(() => {
    const beat = () => writeMeta(ydoc, META_CAPTIONER_LAST_SEEN, String(Date.now()));
    beat();
    const id = setInterval(beat, HEARTBEAT_MS);
    return () => clearInterval(id);
  }, [ydoc]);

  // Content watch. Deep, so the first line typed into the empty paragraph counts.
  useEffect(() => {
    const fragment = captionFragmentOf(ydoc);
    const check = () => setHasExistingContent(captionDocHasContent(fragment));
    check();
    fragment.observeDeep(check);
    return () => fragment.unobserveDeep(check);
  }, [ydoc]);

  // Guests follow the partial line.
  useEffect(() => {
    writeMeta(ydoc, META_PARTIAL, liveCaptionActive ? captionPartial : "");
  }, [ydoc, captionPartial, liveCaptionActive]);

  const flushPartial = useCallback(() => {
    const partial = lastPartial.current;
    lastPartial.current = "";
    if (partial && editor.current) {
      appendText(partial);
      writeMeta(docRef.current, META_PARTIAL, "");
    }
  }, [appendText]);

  // Live captioning that drops while running pauses: the audio so far is kept.
  useEffect(() => {
    if (captionState !== "running" || liveCaptionActive || liveCaptionConnecting || isSubmitting) return;
    if (starting.current) return;
    flushPartial();
    recorder.pause();
    setCaptionState("paused");
  }, [captionState, liveCaptionActive, liveCaptionConnecting, isSubmitting, flushPartial, recorder, setCaptionState]);

  const onStart = useCallback(async () => {
    // A start while one is opening is ignored.
    if (starting.current || stateRef.current !== "idle") return;
    starting.current = true;
    try {
      try {
        // In the desktop program the native side records the chosen source, and its levels feed the meter.
        await recorder.start(
          devices.captureDeviceId || undefined,
          devices.nativeSources ? devices.selectedDeviceId || null : undefined,
        );
      } catch (err) {
        showMicrophoneError(err, t);
        return;
      }
      const ok = await liveRef.current.startLiveCaption();
      if (!ok) {
        await recorder.stop();
        return;
      }
      // A submission that had no audio ended nothing: the session is live again.
      if (sessionMetaOf(docRef.current).get(META_SESSION_ENDED) !== undefined)
        sessionMetaOf(docRef.current).delete(META_SESSION_ENDED);
      setCaptionState("running");
    } finally {
      starting.current = false;
    }
  }, [recorder, devices.captureDeviceId, devices.nativeSources, devices.selectedDeviceId, t, setCaptionState]);

  const onPause = useCallback(() => {
    if (stateRef.current !== "running") return;
    const partial = liveRef.current.liveCaptionActive ? liveRef.current.captionPartial : "";
    lastPartial.current = "";
    if (partial && editor.current) {
      appendText(partial);
      writeMeta(docRef.current, META_PARTIAL, "");
    }
    liveRef.current.stopLiveCaption();
    recorder.pause();
    setCaptionState("paused");
  }, [appendText, recorder, setCaptionState]);

  const onResume = useCallback(async () => {
    if (stateRef.current !== "paused" || starting.current) return;
    starting.current = true;
    try {
      recorder.resume();
      const ok = await liveRef.current.startLiveCaption();
      if (!ok) {
        recorder.pause();
        return;
      }
      setCaptionState("running");
    } finally {
      starting.current = false;
    }
  }, [recorder, setCaptionState]);

  const onEnd = useCallback(() => {
    writeMeta(docRef.current, META_PARTIAL, "");
    setShowEndModal(true);
  }, []);

  const finishUpload = useCallback(
    async (id: string) => {
      await deps.deleteRecoveryBlob(id).catch(() => {});
      useUploadRecoveryStore.getState().removePendingSession(id);
      pendingRecoveryId.current = null;
      heldAudio.current = null;
      // The captions must reach the server before the page goes; until then
      // the page stays, says so, and guards leaving.
      if (!(await whenSynced(deps.syncWaitMs ?? SYNC_WAIT_MS))) {
        toast.warning(t("toast.captionsNotSynced"));
        setSubmitting(false);
        setAwaitingSync(true);
        return;
      }
      void navigate({ to: NOTETAKER_DASHBOARD });
    },
    [deps, whenSynced, t, navigate],
  );

  // The wait after an upload ends when the server has every caption.
  useEffect(() => {
    if (awaitingSync && !hasPendingChanges) void navigate({ to: NOTETAKER_DASHBOARD });
  }, [awaitingSync, hasPendingChanges, navigate]);

  const onSubmitSession = useCallback(async () => {
    setSubmitting(true);
    setUploadError(false);
    setNoAudio(false);
    writeMeta(docRef.current, META_SESSION_ENDED, "true");
    liveRef.current.stopLiveCaption();
    try {
      const recording = await recorder.stop();
      setCaptionState("idle");
      setShowEndModal(false);
      if (recording && recording.audioBlob.size > 0) {
        const title = submissionTitle(sessionInfo?.name);
        const id = recoveryIdOf(sessionId);
        pendingRecoveryId.current = id;
        heldAudio.current = { title, durationMs: recording.durationMs, blob: recording.audioBlob };
        await deps.saveRecoveryBlob(id, recording.audioBlob);
        // The cache holds it now; the page lets its copy go.
        heldAudio.current.blob = null;
        const store = useUploadRecoveryStore.getState();
        // One entry per id: a new submission replaces the old one.
        store.removePendingSession(id);
        store.addPendingSession(recoveryEntryOf(sessionId, title, recording, Date.now()));
        setUploadProgress({ current: 0, total: 0 });
        await deps.uploadCaptionerAudio({
          localSessionId: sessionId,
          title,
          audioBlob: recording.audioBlob,
          durationMs: recording.durationMs,
          onProgress: (current, total) => setUploadProgress({ current, total }),
        });
        await finishUpload(id);
        return;
      }
      // Nothing recorded is a failure, not a finished session: the page stays
      // with the captions, the downloads and a way to record again.
      console.error("[captioner] Submit failed:", new Error(NO_AUDIO_RECORDED));
      setSubmitting(false);
      setNoAudio(true);
    } catch (err) {
      console.error("[captioner] Submit failed:", err);
      setSubmitting(false);
      setUploadError(true);
    }
  }, [recorder, sessionInfo, sessionId, deps, finishUpload, setCaptionState]);

  const onRetryUpload = useCallback(async () => {
    const id = pendingRecoveryId.current;
    if (!id) return;
    setSubmitting(true);
    setUploadError(false);
    try {
      const entry = useUploadRecoveryStore.getState().pendingSessions.find((e) => e.recoveryId === id);
      const held = heldAudio.current;
      const blob = (await deps.readRecoveryBlob(id).catch(() => null)) ?? held?.blob ?? null;
      if (!blob) throw new Error(RECOVERY_BLOB_MISSING);
      setUploadProgress({ current: 0, total: 0 });
      await deps.uploadCaptionerAudio({
        localSessionId: sessionId,
        title: entry?.title ?? held?.title ?? "",
        audioBlob: blob,
        durationMs: entry?.durationMs ?? held?.durationMs ?? 0,
        onProgress: (current, total) => setUploadProgress({ current, total }),
      });
      await finishUpload(id);
    } catch (err) {
      console.error("[captioner] Retry upload failed:", err);
      setSubmitting(false);
      setUploadError(true);
    }
  }, [deps, sessionId, finishUpload]);

  const insertCaptionerTag = useCallback(
    (label: string) => {
      if (stateRef.current === "running") appendText(label);
    },
    [appendText],
  );

  const onLanguageChange = useCallback((code: string) => {
    setLanguageCode(code);
    try {
      localStorage.setItem(LANGUAGE_KEY, code);
    } catch {
      // The choice still applies to this page.
    }
  }, []);

  // Leaving is guarded while captioning runs and while captions, chat or
  // the end mark have not reached the server.
  const guarded = () => stateRef.current !== "idle" || pendingRef.current;
  const blocker = useBlocker({ shouldBlockFn: guarded, enableBeforeUnload: guarded, withResolver: true });

  const guestUrl = guestUrlOf(
    sessionId,
    deps.guestLinkBase === undefined ? currentGuestLinkBase() : deps.guestLinkBase,
  );
  const viewInfo = useMemo(() => (sessionInfo ? toCaptionerSessionInfo(sessionInfo) : undefined), [sessionInfo]);

  if (!sessionChecked) return null;

  return (
    <div ref={fillMain} style={{ height }} className="min-h-96">
      <CaptionerView
        sessionTitle={sessionInfo?.name?.trim() || undefined}
        sessionInfo={viewInfo}
        guestUrl={guestUrl}
        ydoc={ydoc}
        editorRef={bindEditor}
        captionPartial={liveCaptionActive ? captionPartial : ""}
        captionState={captionState}
        liveCaptionConnecting={liveCaptionConnecting}
        isConnected={isConnected}
        analyserNode={recorder.analyserNode}
        languageCode={languageCode}
        onLanguageChange={onLanguageChange}
        audioInputDevices={devices.devices}
        selectedInputDeviceId={devices.selectedDeviceId}
        inputDeviceStatus={devices.status}
        onInputDeviceChange={devices.selectDevice}
        isSessionExpired={isExpired(sessionInfo, Date.now())}
        hasExistingContent={hasExistingContent}
        onStart={() => void onStart()}
        onPause={onPause}
        onResume={() => void onResume()}
        onEnd={onEnd}
        insertCaptionerTag={insertCaptionerTag}
        showEndModal={showEndModal}
        onCloseModal={() => setShowEndModal(false)}
        isSessionActive={captionState !== "idle"}
        onSubmitSession={() => void onSubmitSession()}
        isSubmitting={isSubmitting}
        uploadError={uploadError}
        noAudio={noAudio}
        onRecordAgain={() => setNoAudio(false)}
        awaitingSync={awaitingSync}
        hasPendingChanges={hasPendingChanges}
        onBackToDashboard={() => void navigate({ to: NOTETAKER_DASHBOARD })}
        uploadProgress={uploadProgress}
        onRetryUpload={() => void onRetryUpload()}
        showNavBlocker={blocker.status === "blocked"}
        navBlockReason={captionState !== "idle" ? "recording" : "unsynced"}
        onNavProceed={() => blocker.proceed?.()}
        onNavCancel={() => blocker.reset?.()}
        onDownloadPdf={handleDownloadPdf}
        onDownloadDocx={() => void handleDownloadDocx().catch(() => {})}
      />
    </div>
  );
}
