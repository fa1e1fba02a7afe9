// What the viewer's parts share for one session: its layout and tiles,
// playback and reading voices, and the moves into bookmarks and notes. Built
// once by the viewer, read by each part from its context; what the parts only
// show and set lives in the page store.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef } from "react";
import { useTranslation } from "@shell/i18n";
import { useElementSize } from "@shell/ui/panes/useElementSize";
import { useDraggableToolbar, useToolbarNudge } from "@shell/ui/toolbar";
import { documentUpload, primaryMediaUpload, synthesizeSpeech } from "../../data/sessionDetail/sessionMedia";
import { offeredPanelIds, PANEL_LABEL_KEYS, sessionTypeOf, type DockPosition } from "../layout/sessionLayout";
import { useSessionLayout } from "../layout/useSessionLayout";
import { usePlaybackMedia } from "../playback/usePlaybackMedia";
import { useReadingVoices } from "../voices/useReadingVoices";
import { hasReadingVoice, readAloudVoiceId } from "../voices/readingVoices";
import { readTextAloud, toastError, useReadAloudPlayer } from "../voices/readAloud";
import { NO_POPOUTS } from "./popout";
import { usePopoutAnnouncement } from "../popout/usePopoutSync";
import { useViewerPopouts } from "../popout/useViewerPopouts";
import { useWaveformCacheStore } from "../caches/persistedCaches";
import { useMediaQuery } from "./useMediaQuery";
import { useViewerTiles } from "./useViewerTiles";
import { useViewerPage, useViewerPageStore } from "./viewerPageStore";
import type { SessionViewerProps } from "./viewerTypes";
import { useViewerNotes } from "./useViewerNotes";
import { useViewerTranscript } from "./useViewerTranscript";

const NARROW = "(max-width: 640px)";
const EXTRA_SMALL = "(max-width: 450px)";

export function useViewerModel(props: SessionViewerProps) {
  const { t, i18n } = useTranslation();
  const { session: s, features, noteTaker } = props;
  const popout = props.popout ?? NO_POPOUTS;
  const narrow = useMediaQuery(NARROW);
  const extraSmall = useMediaQuery(EXTRA_SMALL);
  const [areaWidth, areaHeight, attachArea, panelArea] = useElementSize<HTMLDivElement>();
  const noteTakerMode = noteTaker.enabled;
  const page = useViewerPageStore();

  const layout = useSessionLayout({
    sessionType: sessionTypeOf(s.isPdf, s.isVideo),
    isVideo: s.isVideo,
    isPdf: s.isPdf,
    hasProNotes: noteTakerMode || features.hasProNotes,
    showNotes: !noteTakerMode && features.showNotes,
    showStudyAssistant: !noteTakerMode && features.showStudyAssistant,
    isKestrum: s.isKestrum,
    containerWidth: areaWidth,
    containerHeight: areaHeight,
  });

  const mediaUploadId = useMemo(() => primaryMediaUpload(s.uploads)?.id ?? null, [s.uploads]);
  const documentUploadId = useMemo(() => documentUpload(s.uploads)?.id ?? null, [s.uploads]);
  const voices = useReadingVoices({
    sessionId: s.sessionId,
    mediaUploadId,
    documentUploadId,
    isPdf: s.isPdf,
    language: i18n.language,
  });
  const voiceView = voices.view;
  const voiceController = voices.controller;
  const readingVoiceBusy = voices.readingVoiceActive || voiceView.generating;

  const offered = useMemo(
    () =>
      offeredPanelIds({
        isVideo: s.isVideo,
        isPdf: s.isPdf,
        hasProNotes: features.hasProNotes,
        showNotes: features.showNotes,
        showStudyAssistant: features.showStudyAssistant,
        isKestrum: s.isKestrum,
        noteTakerMode,
        quizCount: features.showQuiz ? (s.quiz?.length ?? 0) : 0,
        readingVoiceActive: readingVoiceBusy,
      }),
    [s.isVideo, s.isPdf, s.isKestrum, s.quiz, features, noteTakerMode, readingVoiceBusy],
  );
  const availablePanels = useMemo(() => offered.map((id) => ({ id, label: t(PANEL_LABEL_KEYS[id]) })), [offered, t]);
  const maxPanes = extraSmall ? 1 : narrow ? 2 : Infinity;

  const tiles = useViewerTiles({
    layout,
    offered,
    maxPanes,
    areaWidth,
    areaHeight,
    readingVoiceBusy,
    poppedPanelIds: popout.poppedPanelIds,
    onPopOut: popout.onPopOut,
    askFirst: (run) => page.getState().set({ unsyncedAction: { run } }),
  });

  const mediaUrl = voiceView.mediaUrl ?? s.audioUrl;
  const playback = usePlaybackMedia(s.isPdf ? null : mediaUrl, s.isVideo);
  // A listen asked for while a dub is on its way plays once its element is in.
  const pendingPlay = useRef<{ fromStart: boolean } | null>(null);
  const playNow = useCallback(
    (fromStart: boolean) => {
      if (fromStart) playback.handleSeek(0);
      playback.handlePlay();
    },
    [playback],
  );
  const playPending = useCallback((fromStart: boolean) => {
    pendingPlay.current = { fromStart };
  }, []);
  const firstElement = useRef(true);
  useEffect(() => {
    if (firstElement.current) {
      firstElement.current = false;
      return;
    }
    const pending = pendingPlay.current;
    if (!pending || !playback.mediaElement) return;
    pendingPlay.current = null;
    playNow(pending.fromStart);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Only a new element carries the pending play out.
  }, [playback.mediaElement]);

  const voiceTrigger = useRef<HTMLButtonElement | null>(null);
  const readAloudPlayer = useReadAloudPlayer();
  const preferredVoice = voices.preferred;
  const readAloud = useCallback(
    (text: string, sourceLabelKey: string) =>
      void readTextAloud(text, t(sourceLabelKey), {
        player: readAloudPlayer,
        hasReadingVoice: () => hasReadingVoice(voiceController.state.voices),
        retryReadingVoice: () =>
          s.isPdf
            ? voiceController.retryPdfVoices(documentUploadId)
            : Promise.resolve(hasReadingVoice(voiceController.state.voices)),
        readAloud: (text) => {
          const voice = readAloudVoiceId(voiceController.state, preferredVoice);
          return voice ? synthesizeSpeech(text, voice) : Promise.reject(new Error("No reading voice available"));
        },
        voiceName: voices.readingVoiceName,
        translate: (key, options) => t(key, options),
        error: toastError,
      }),
    [t, readAloudPlayer, voiceController, s.isPdf, documentUploadId, preferredVoice, voices.readingVoiceName],
  );
  // Selected text in a tile is read with its own label; the toolbar stays.
  const readSelection = useCallback((text: string) => readAloud(text, "session.readingSelection"), [readAloud]);
  const timeSource = useMemo(
    () => ({ subscribe: playback.subscribeTime, getSnapshot: playback.getCurrentTimeMs }),
    [playback.subscribeTime, playback.getCurrentTimeMs],
  );
  const effectiveDock: DockPosition = narrow ? "bottom" : layout.dockPosition;
  const floating = effectiveDock === "floating";
  const toolbar = useDraggableToolbar();
  const nudge = useToolbarNudge(toolbar, { floating });
  const { setToolbarPos } = toolbar;
  const setDock = useCallback(
    (dock: DockPosition) => {
      layout.setDockPosition(dock);
      setToolbarPos(null);
    },
    [layout, setToolbarPos],
  );
  const loadSaved = useCallback(() => {
    layout.loadSaved();
    setToolbarPos(null);
  }, [layout, setToolbarPos]);

  const words = voiceView.words ?? s.transcript;
  const notes = useViewerNotes(props, { popout, playback, words });
  const transcript = useViewerTranscript(props, { words, activeVoiceId: voiceView.activeVoiceId, layout });
  const showSpeakers = useViewerPage((p) => p.showSpeakers);
  const showTimestamps = useViewerPage((p) => p.showTimestamps);

  useViewerPopouts(popout, {
    subscribeTime: playback.subscribeTime,
    getCurrentTimeMs: playback.getCurrentTimeMs,
    isPlaying: playback.isPlaying,
    playbackRate: playback.playbackRate,
    durationMs: playback.mediaDurationMs ?? s.duration,
    seek: playback.handleSeek,
    bookmarks: props.bookmarks.items,
    addBookmark: notes.addBookmark,
    removeBookmark: notes.removeBookmark,
    recolourBookmark: notes.colourBookmark,
    transcript: {
      names: transcript.speakerNames,
      colours: transcript.speakerColours,
      showSpeakers,
      showTimestamps,
    },
    insertIntoNotes: notes.insertIntoNotes,
  });
  const announce = useCallback((announcement: string) => page.getState().set({ announcement }), [page]);
  usePopoutAnnouncement(popout.poppedPanelIds, announce);

  // Read once a session: a bar that moves to another dock keeps the peaks it was given.
  const cachedPeaks = useMemo(() => useWaveformCacheStore.getState().getPeaks(s.sessionId), [s.sessionId]);
  const onPeaksComputed = useCallback(
    (peaks: Float32Array, seconds: number) => useWaveformCacheStore.getState().setPeaks(s.sessionId, peaks, seconds),
    [s.sessionId],
  );

  return {
    props,
    popout,
    narrow,
    extraSmall,
    noteTakerMode,
    attachArea,
    panelArea,
    layout,
    voices,
    readingVoiceBusy,
    offered,
    availablePanels,
    tiles: { ...tiles, loadSaved },
    mediaUrl,
    playback,
    playNow,
    playPending,
    voiceTrigger,
    readAloudPlayer,
    readAloud,
    readSelection,
    timeSource,
    effectiveDock,
    floating,
    toolbar,
    nudge,
    setDock,
    words,
    notes,
    transcript,
    waveformPeaks: { cachedPeaks, onPeaksComputed },
  };
}

export type ViewerModel = ReturnType<typeof useViewerModel>;

export const ViewerModelContext = createContext<ViewerModel | null>(null);

export function useViewer(): ViewerModel {
  const model = useContext(ViewerModelContext);
  if (!model) throw new Error("The viewer's parts stand inside its model provider");
  return model;
}
