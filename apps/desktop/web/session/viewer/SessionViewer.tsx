// The session viewer: header, player bar, the tiled panels and, for a PDF
// session, its footer. The current time never re-renders this component.
import { Suspense, useCallback, useEffect, useMemo, useRef, type ReactNode } from "react";
import { ExternalLinkIcon, Loader2Icon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { Button } from "@shell/ui/button";
import { TooltipProvider } from "@shell/ui/tooltip";
import { SESSION_TILING_MIN_PERCENT } from "@shell/ui/panes/layoutTree";
import { PaneLayout } from "@shell/ui/panes/PaneLayout";
import { useElementSize } from "@shell/ui/panes/useElementSize";
import {
  addBookmarkAtTime,
  bookmarkNoteHtml,
  BookmarksPanel,
  type Bookmark,
  type BookmarkActions,
  type BookmarkColour,
} from "../bookmarks";
import { toast } from "@shell/feedback/Toaster";
import {
  defineText,
  proofreadText,
  QuizPanel,
  quizCardNoteHtml,
  rewriteText,
  SelectionToolbar,
  simplifyText,
  type QuizItem,
} from "../../notes";
import type { SessionDetailUpload, TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { FloatingToolbar, useDraggableToolbar, useToolbarNudge } from "@shell/ui/toolbar";
import type { SupplementaryUpload } from "../../media/supplementary/SupplementaryDialog";
import {
  offeredPanelIds,
  PANEL_LABEL_KEYS,
  sessionTypeOf,
  type DockPosition,
  type ViewerPanelId,
} from "../layout/sessionLayout";
import { useSessionLayout } from "../layout/useSessionLayout";
import { useViewerTiles } from "./useViewerTiles";
import { PlaybackBar, PoppedOutPlaceholder } from "../playback/PlaybackBar";
import { usePlaybackMedia } from "../playback/usePlaybackMedia";
import { CurrentTimeContext } from "../playback/CurrentTimeContext";
import { speakerCount } from "../words/words";
import type { Collaboration, SpeakerConfig, SupplementActions } from "../data/useSessionData";
import { NO_POPOUTS, type PopoutController } from "./popout";
import { isPanelId } from "../popout/protocol";
import { usePopoutAnnouncement } from "../popout/usePopoutSync";
import { insertIntoNotesBy, useViewerPopouts } from "../popout/useViewerPopouts";
import {
  AllPanelsClosed,
  IconTip,
  PdfFooter,
  PopoutAnnouncement,
  UnsyncedCloseConfirm,
  ViewerHeader,
  ViewerReadingVoiceDialog,
  ViewerSupplementaryDialog,
  type PanelChoice,
} from "./viewerParts";
import { useViewerPage, useViewerPageStore, ViewerPageStoreProvider } from "./viewerPageStore";
import { useMediaQuery } from "./useMediaQuery";
import { TranscriptOptions } from "../transcript/TranscriptOptions";
import {
  LiveTranscriptPanel,
  transcriptCacheKey,
  useTranscriptCache,
  useTranscriptSettings,
} from "../transcript/TranscriptTile";
import { speakerColourOptions } from "../transcript/buildTranscriptHtml";
import { ExportStatus, useViewerExports, ViewerExportsContext } from "./exports";
import { LiveVideoPanel } from "../video/LiveVideoPanel";
import { CaptionOverlayOptions } from "../video/VideoPanel";
import { captionsShown, toggledOverride, useCaptionTrackUrl } from "../video/captions";
import { LiveWaveform } from "../waveform/LiveWaveform";
import { useWaveformCacheStore } from "../caches/persistedCaches";
import { documentUpload, primaryMediaUpload, synthesizeSpeech } from "../../data/sessionDetail/sessionMedia";
import { useReadingVoices } from "../voices/useReadingVoices";
import { hasReadingVoice, readAloudVoiceId } from "../voices/readingVoices";
import { ReadAloudMenu } from "../voices/ReadAloudMenu";
import {
  ReadAloudContext,
  ReadAloudPlayerBar,
  readTextAloud,
  toastError,
  useReadAloudPlayer,
} from "../voices/readAloud";

export interface ViewerSession {
  sessionId: string;
  sharedSessionId: string | null;
  title: string;
  abstract: string | null;
  keywords: string[] | null;
  quiz: QuizItem[] | null;
  transcript: TranscriptWord[];
  transcriptUnreadable?: boolean;
  audioUrl: string | null;
  isVideo: boolean;
  isPdf: boolean;
  pdfUrl: string | null;
  duration: number | null;
  createdAt: string | null;
  updatedAt: string | null;
  isKestrum: boolean;
  uploads: SessionDetailUpload[];
  loading: boolean;
  error: string | null;
  /** The heading over `error`; "Session not found" when absent. */
  errorTitle?: string | null;
}

/** Panels whose content is drawn by the viewer's host. */
export type PanelRenderer = (id: ViewerPanelId) => ReactNode;

export interface SessionViewerProps {
  session: ViewerSession;
  bookmarks: BookmarkActions;
  speakers: SpeakerConfig;
  supplements: SupplementActions;
  features: {
    hasProNotes: boolean;
    showStudyAssistant: boolean;
    showQuiz: boolean;
    showNotes: boolean;
  };
  noteTaker: {
    enabled: boolean;
    orderId: string | null;
    onSubmit?: () => void;
    /** Opens (true) or closes the submission's confirmation. */
    onSetSubmitConfirmOpen?: (open: boolean) => void;
  };
  /** Opens the professional-notes order; given where ordering is offered. */
  onRequestProNotes?: () => void;
  collaboration: Collaboration | null;
  readOnlyMode: boolean;
  popout?: PopoutController;
  onBack(): void;
  onRenameTitle?: (title: string) => Promise<void>;
  /**
   * Puts an HTML fragment at the end of the open personal notes; false when no
   * notes editor is open. Without it nothing is offered for adding to notes.
   */
  insertIntoNotes?: (html: string) => boolean;
  /** Puts a writing tool's text in place of the selection in the open personal notes. */
  replaceNotesSelection?: (text: string) => boolean;
  /** Content of the tiles whose panels the host provides (notes, assistant, document). */
  renderPanel: PanelRenderer;
  /** Wraps the panel area (the study assistant's provider). */
  wrapPanels?: (children: ReactNode, activePanelIds: readonly string[]) => ReactNode;
  onRender?: () => void;
}

const NARROW = "(max-width: 640px)";
const EXTRA_SMALL = "(max-width: 450px)";

export function SessionViewer(props: SessionViewerProps) {
  const { t } = useTranslation();
  const { session: s } = props;
  if (s.loading)
    return (
      <div
        role="status"
        aria-live="polite"
        className="flex flex-1 items-center justify-center gap-2 text-muted-foreground"
      >
        <Loader2Icon className="size-5 animate-spin" aria-hidden="true" />
        {t("session.loadingSession")}
      </div>
    );
  if (s.error)
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
        <h1 className="text-xl font-semibold">{s.errorTitle || t("session.notFound")}</h1>
        <p className="text-muted-foreground">{s.error}</p>
        <Button type="button" onClick={props.onBack}>
          {t("session.backToDashboard")}
        </Button>
      </div>
    );
  return (
    <ViewerPageStoreProvider>
      <LoadedViewer {...props} />
    </ViewerPageStoreProvider>
  );
}

function LoadedViewer(props: SessionViewerProps) {
  const { t, i18n } = useTranslation();
  const { session: s, features, noteTaker, readOnlyMode } = props;
  props.onRender?.();
  const popout = props.popout ?? NO_POPOUTS;
  const narrow = useMediaQuery(NARROW);
  const extraSmall = useMediaQuery(EXTRA_SMALL);
  const [areaWidth, areaHeight, attachArea, panelArea] = useElementSize<HTMLDivElement>();
  const noteTakerMode = noteTaker.enabled;
  // The frame's column has no height of its own: the viewer fills the window below its top.
  const page = useViewerPageStore();
  const top = useViewerPage((p) => p.top);
  const fillBelow = useCallback(
    (el: HTMLElement | null) => {
      if (el) page.getState().set({ top: Math.max(0, Math.round(el.getBoundingClientRect().top + window.scrollY)) });
    },
    [page],
  );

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
  const { panelLayout, setPanelLayout } = layout;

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

  const { togglePanel, closePanel, popOut, onLayoutChange } = useViewerTiles({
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
  const { onCreate: createBookmark, onDelete: deleteBookmark, onUpdateColour: recolourBookmark } = props.bookmarks;
  const handleAddBookmark = useCallback(() => {
    if (readOnlyMode) return;
    addBookmarkAtTime({
      timeMs: playback.getCurrentTimeMs(),
      words,
      onCreate: createBookmark,
      confirm: () => toast.success(t("session.bookmarkAdded")),
    });
  }, [readOnlyMode, playback, words, createBookmark, t]);
  const { insertIntoNotes: insertIntoOpenNotes, replaceNotesSelection: replaceInOpenNotes } = props;
  const replaceNotesSelection = useMemo(
    () =>
      replaceInOpenNotes && !readOnlyMode && !noteTakerMode
        ? (text: string) => {
            if (!replaceInOpenNotes(text)) toast.error(t("session.notesNotReady"));
          }
        : undefined,
    [replaceInOpenNotes, readOnlyMode, noteTakerMode, t],
  );
  const notesAvailable = !noteTakerMode && features.showNotes && !!insertIntoOpenNotes;
  // The notes window when the notes are out, else the open editor, else a message.
  const routeIntoNotes = useCallback(
    (html: string, showError: () => void = () => undefined) =>
      insertIntoNotesBy(html, popout, insertIntoOpenNotes ?? null, showError),
    [popout, insertIntoOpenNotes],
  );
  const insertIntoNotes = useCallback(
    (html: string) => routeIntoNotes(html, () => toast.error(t("session.openNotesFirst"))),
    [routeIntoNotes, t],
  );
  const addTextToNotes = useCallback(
    (text: string) => {
      if (!insertIntoOpenNotes) return;
      if (insertIntoNotes(bookmarkNoteHtml(text))) toast.success(t("session.addedToNotes"));
    },
    [insertIntoOpenNotes, insertIntoNotes, t],
  );
  const addQuizCardToNotes = useCallback(
    (item: QuizItem) => {
      if (insertIntoNotes(quizCardNoteHtml(item))) toast.success(t("session.quizAddedToNotes"));
    },
    [insertIntoNotes, t],
  );
  // A shared session's cards offer no removal or colour; requests from elsewhere are dropped too.
  const removeBookmark = useCallback(
    (id: string) => void (readOnlyMode || deleteBookmark(id)),
    [readOnlyMode, deleteBookmark],
  );
  const colourBookmark = useCallback(
    (id: string, colour: BookmarkColour) => void (readOnlyMode || recolourBookmark(id, colour)),
    [readOnlyMode, recolourBookmark],
  );
  const activeVoiceId = voiceView.activeVoiceId;
  const transcriptSettings = useTranscriptSettings();
  const { names: speakerNames, colours: speakerColours } = props.speakers;
  const cacheKey = transcriptCacheKey(
    activeVoiceId,
    words,
    speakerNames,
    speakerColours,
    transcriptSettings.showSpeakers,
    transcriptSettings.showTimestamps,
    i18n.language,
  );
  const transcriptCache = useTranscriptCache(s.sessionId, cacheKey);
  const speakerIds = useMemo(() => {
    const seen = new Set<string>();
    for (const w of words) if (w.speaker_id !== undefined && w.speaker_id !== null) seen.add(String(w.speaker_id));
    return [...seen];
  }, [words]);
  const transcriptOpen = layout.activePanelIds.includes("transcript");
  const showCaptions = captionsShown(s.isVideo, layout.captionOverlayOverride, transcriptOpen);
  const captionTrackUrl = useCaptionTrackUrl(s.isVideo ? words : NO_WORDS);
  const exports = useViewerExports(s.title);
  const transcriptHtml = transcriptCache.cached?.html ?? null;
  const transcriptPending = exports.pendingKey?.startsWith("transcript-")
    ? (exports.pendingKey.slice("transcript-".length) as "text" | "pdf" | "docx")
    : null;

  const speakers = useMemo(() => speakerCount(s.transcript), [s.transcript]);

  useViewerPopouts(popout, {
    subscribeTime: playback.subscribeTime,
    getCurrentTimeMs: playback.getCurrentTimeMs,
    isPlaying: playback.isPlaying,
    durationMs: playback.mediaDurationMs ?? s.duration,
    seek: playback.handleSeek,
    bookmarks: props.bookmarks.items,
    addBookmark: handleAddBookmark,
    removeBookmark,
    recolourBookmark: colourBookmark,
    transcript: {
      names: speakerNames,
      colours: speakerColours,
      showSpeakers: transcriptSettings.showSpeakers,
      showTimestamps: transcriptSettings.showTimestamps,
    },
    insertIntoNotes,
  });
  const announce = useCallback((announcement: string) => page.getState().set({ announcement }), [page]);
  usePopoutAnnouncement(popout.poppedPanelIds, announce);
  const hideSupplementary = noteTakerMode || readOnlyMode;
  const supplementaryRows = useMemo(() => supplementaryUploads(s.uploads), [s.uploads]);
  const { supplements } = props;
  const supplementaryCalls = useMemo(
    () => ({
      onUpload: (
        _sessionId: string,
        file: File,
        onProgress: (current: number, total: number) => void,
        onCreated?: (uploadId: string) => void,
      ) => supplements.onUpload(file, onProgress, onCreated),
      onDelete: (_sessionId: string, uploadId: string) => supplements.onDelete(uploadId),
      onDownload: supplements.onDownload,
    }),
    [supplements],
  );

  const cachedPeaks = useMemo(() => useWaveformCacheStore.getState().getPeaks(s.sessionId), [s.sessionId]);
  const onPeaksComputed = useCallback(
    (peaks: Float32Array, seconds: number) => useWaveformCacheStore.getState().setPeaks(s.sessionId, peaks, seconds),
    [s.sessionId],
  );
  const barDuration = playback.mediaDurationMs ?? s.duration;
  const waveformShown = !narrow && layout.showWaveform && !!mediaUrl && !s.isPdf;
  const waveform = waveformShown ? (
    <LiveWaveform
      audioUrl={mediaUrl}
      duration={barDuration}
      bookmarks={noteTakerMode ? NO_BOOKMARKS : props.bookmarks.items}
      cachedPeaks={cachedPeaks}
      onPeaksComputed={onPeaksComputed}
      onSeek={playback.handleSeek}
    />
  ) : undefined;

  const bar = !s.isPdf && (
    <PlaybackBar
      playback={playback}
      title={s.title}
      hideTitle
      duration={barDuration}
      audioUrl={mediaUrl}
      waveform={waveform}
      voiceGenerating={voiceView.generating}
      readingVoiceName={readingVoiceBusy ? voices.currentReadingVoiceName : null}
      isPdf={s.isPdf}
      noteTakerMode={noteTakerMode}
      noteTakerOrderId={noteTaker.orderId}
      onSubmitProNotes={noteTaker.onSubmit}
      onSetSubmitConfirmOpen={noteTaker.onSetSubmitConfirmOpen}
      onRequestProNotes={noteTakerMode || s.isPdf ? undefined : props.onRequestProNotes}
      showStudyAssistant={!noteTakerMode && features.showStudyAssistant}
      studyAssistantInMenu={extraSmall}
      onAddBookmark={handleAddBookmark}
      dockPosition={effectiveDock}
      onSetDockPosition={setDock}
      isDocked={!floating}
      showWaveform={!narrow && layout.showWaveform}
      onSetShowWaveform={layout.setShowWaveform}
      waveformDisabled={narrow}
      nudge={floating ? nudge : undefined}
      hasSavedLayout={layout.hasSavedLayout}
      onSaveLayout={layout.saveLayout}
      onTogglePanel={togglePanel}
      onLoadSaved={loadSaved}
      availablePanels={availablePanels}
      activePanelIds={layout.activePanelIds}
      readOnlyMode={readOnlyMode}
    />
  );
  const dockedBar = (where: DockPosition) =>
    bar && effectiveDock === where ? (
      <div className="mx-2 rounded-2xl border border-border bg-card px-2 py-1.5 shadow-sm" data-bar-dock={where}>
        {bar}
      </div>
    ) : null;

  const label = (id: string) => (id in PANEL_LABEL_KEYS ? t(PANEL_LABEL_KEYS[id as ViewerPanelId]) : id);
  const canClose = (id: string) => !(noteTakerMode && id === "proNotes");
  const canPopOut = (id: string) =>
    popout.canPopOut && isPanelId(id) && !popout.poppedPanelIds.includes(id) && !(noteTakerMode && id === "proNotes");

  const tileTools = (id: string): ReactNode => {
    if (id === "transcript")
      return (
        <>
          {!s.isPdf && (
            <ReadAloudMenu
              readingVoiceName={voices.readingVoiceName}
              readingVoiceStatus={voices.status}
              generating={voiceView.generating}
              onRequestReadingVoice={() => voiceController.requestReadingVoice()}
              onUseOriginalAudio={() => voiceController.useOriginalAudio()}
              onChangeReadingVoice={() => page.getState().set({ voiceDialogOpen: true })}
              play={playNow}
              playPending={playPending}
              triggerRef={voiceTrigger}
            />
          )}
          <TranscriptOptions
            showSpeakers={transcriptSettings.showSpeakers}
            showTimestamps={transcriptSettings.showTimestamps}
            autoScroll={transcriptSettings.autoScroll}
            onShowSpeakersChange={transcriptSettings.setShowSpeakers}
            onShowTimestampsChange={transcriptSettings.setShowTimestamps}
            onAutoScrollChange={transcriptSettings.setAutoScroll}
            speakers={{
              speakers: speakerIds,
              speakerNames,
              speakerColours,
              colourOptions: speakerColourOptions,
              onRenameSpeaker: props.speakers.onRename,
              onColourSpeaker: props.speakers.onRecolour,
            }}
            hasWords={words.length > 0}
            hasMarkup={!!transcriptCache.cached?.html}
            exporting={exports.pendingKey !== null}
            pendingItem={transcriptPending}
            onDownloadText={() => exports.start("transcript-text", { words })}
            onDownloadPdf={() => transcriptHtml && exports.start("transcript-pdf", { html: transcriptHtml })}
            onDownloadDocx={() => transcriptHtml && exports.start("transcript-docx", { html: transcriptHtml })}
          />
        </>
      );
    if (id === "video" && s.isVideo)
      return (
        <CaptionOverlayOptions
          showCaptionOverlay={showCaptions}
          captionFontSize={layout.captionFontSize}
          captionPosition={layout.captionPosition}
          onToggle={() => layout.setCaptionOverlayOverride(toggledOverride(showCaptions, transcriptOpen))}
          onFontSizeChange={layout.setCaptionFontSize}
          onPositionChange={layout.setCaptionPosition}
        />
      );
    return null;
  };

  const renderTitleBar = (id: string) => (
    <div
      className="flex w-full items-center gap-2 px-2"
      onMouseDown={(e) => (id === "transcript" || id === "video") && e.stopPropagation()}
    >
      <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{label(id)}</h2>
      {/* A panel in its own window is driven there: its tile offers only to close it. */}
      {!(isPanelId(id) && popout.poppedPanelIds.includes(id)) && tileTools(id)}
      {canPopOut(id) && (
        <IconTip label={t("session.popOutPanelNamed", { name: label(id) })}>
          <Button
            type="button"
            variant="ghost"
            className="size-7 min-h-0 min-w-0 p-0"
            aria-label={t("session.popOutPanelNamed", { name: label(id) })}
            data-popout-button={id}
            onMouseDown={(e) => e.stopPropagation()}
            onClick={() => popOut(id)}
          >
            <ExternalLinkIcon className="size-4" aria-hidden="true" />
          </Button>
        </IconTip>
      )}
      {canClose(id) && (
        <IconTip label={t("session.closePanel")}>
          <Button
            type="button"
            variant="ghost"
            className="size-7 min-h-0 min-w-0 p-0"
            aria-label={t("session.closePanelNamed", { name: label(id) })}
            onMouseDown={(e) => e.stopPropagation()}
            onClick={() => closePanel(id)}
          >
            <XIcon className="size-4" aria-hidden="true" />
          </Button>
        </IconTip>
      )}
    </div>
  );
  const renderPane = (id: string) => {
    if (isPanelId(id) && popout.poppedPanelIds.includes(id)) {
      const placeholder = (
        <PoppedOutPlaceholder
          panelTitle={label(id)}
          onBringBack={() => popout.onBringBack(id)}
          onFocusPopout={() => popout.onFocusPopout(id)}
        />
      );
      if (id !== "video") return placeholder;
      // The player's video stays drawn under the placeholder: a detached or hidden video stops playing.
      return (
        <div className="relative h-full min-h-0">
          <div className="h-full" aria-hidden="true" inert>
            <LiveVideoPanel
              mediaElement={playback.mediaElement}
              words={NO_WORDS}
              showCaptions={false}
              fontSize={layout.captionFontSize}
              position={layout.captionPosition}
              captionTrackUrl={null}
            />
          </div>
          <div className="absolute inset-0 bg-card">{placeholder}</div>
        </div>
      );
    }
    const surface = { transcript: "transcript", notes: "personal-notes", proNotes: "pro-notes", document: "document" }[
      id
    ];
    return (
      <ErrorBoundary
        title={`Failed to load ${label(id)}`}
        fallback={(_e, reset) => (
          <div className="flex h-full flex-col items-center justify-center gap-2 p-4 text-sm">
            <p>{label(id)} failed to render.</p>
            <Button type="button" size="sm" onClick={reset}>
              {t("common.tryAgain")}
            </Button>
          </div>
        )}
      >
        <div className="h-full min-h-0" data-surface={surface}>
          {id === "video" ? (
            <LiveVideoPanel
              mediaElement={playback.mediaElement}
              words={words}
              showCaptions={showCaptions}
              fontSize={layout.captionFontSize}
              position={layout.captionPosition}
              captionTrackUrl={captionTrackUrl}
            />
          ) : id === "transcript" ? (
            <LiveTranscriptPanel
              abstract={s.abstract}
              keywords={s.keywords}
              transcript={words}
              showSpeakers={transcriptSettings.showSpeakers}
              showTimestamps={transcriptSettings.showTimestamps}
              autoScroll={transcriptSettings.autoScroll}
              abstractOpen={layout.abstractOpen}
              onAbstractOpenChange={layout.setAbstractOpen}
              onAutoScrollChange={transcriptSettings.setAutoScroll}
              onSeek={playback.handleSeek}
              speakerNames={speakerNames}
              speakerColours={speakerColours}
              cachedTranscript={transcriptCache.cached}
              onTranscriptBuilt={transcriptCache.onTranscriptBuilt}
              voiceGenerating={voiceView.generating}
              transcriptUnreadable={words.length === 0 && !!s.transcriptUnreadable}
            />
          ) : id === "bookmarks" ? (
            <BookmarksPanel
              bookmarks={props.bookmarks.items}
              transcript={words}
              onSeek={playback.handleSeek}
              onRemove={removeBookmark}
              onUpdateColour={colourBookmark}
              onAdd={handleAddBookmark}
              onAddToNotes={notesAvailable ? addTextToNotes : undefined}
              readOnly={readOnlyMode}
            />
          ) : id === "quiz" ? (
            <Suspense fallback={null}>
              <QuizPanel questions={s.quiz ?? []} onAddToNotes={notesAvailable ? addQuizCardToNotes : undefined} />
            </Suspense>
          ) : (
            props.renderPanel(id as ViewerPanelId)
          )}
        </div>
      </ErrorBoundary>
    );
  };

  const panelChoice: PanelChoice = {
    availablePanels,
    activePanelIds: layout.activePanelIds,
    hasSavedLayout: layout.hasSavedLayout,
    onTogglePanel: togglePanel,
    onLoadSaved: loadSaved,
    onSaveLayout: layout.saveLayout,
  };

  const panels = (
    <div
      ref={attachArea}
      className={cn("relative min-h-0 flex-1", extraSmall ? "p-0" : "p-2")}
      data-tour="session-panels"
      data-session-panels=""
      data-extra-small={extraSmall || undefined}
    >
      {panelLayout === null ? (
        <AllPanelsClosed
          panels={panelChoice}
          onShowDefault={() => setPanelLayout(layout.defaultLayout)}
          onShow={(id) => setPanelLayout(id)}
        />
      ) : (
        <PaneLayout
          value={panelLayout}
          onChange={onLayoutChange}
          minSharePercent={SESSION_TILING_MIN_PERCENT}
          renderPane={renderPane}
          renderTitleBar={renderTitleBar}
          paneTitle={label}
          layoutId={`session-${s.sessionId}`}
          className={extraSmall ? "cv-pane-layout-tight" : undefined}
        />
      )}
      <Suspense fallback={null}>
        <SelectionToolbar
          containerRef={panelArea}
          onAddToNotes={notesAvailable ? routeIntoNotes : undefined}
          addToNotesDisabled={!layout.activePanelIds.includes("notes")}
          onBookmark={s.isPdf || readOnlyMode ? undefined : handleAddBookmark}
          onDefine={noteTakerMode ? undefined : defineText}
          onSimplify={noteTakerMode ? undefined : simplifyText}
          onRewrite={noteTakerMode || readOnlyMode ? undefined : rewriteText}
          onProofread={noteTakerMode || readOnlyMode ? undefined : proofreadText}
          onReplaceSelection={replaceNotesSelection}
          handleReadAloud={readSelection}
        />
      </Suspense>
      <UnsyncedCloseConfirm />
      <ReadAloudPlayerBar state={readAloudPlayer} />
      <PopoutAnnouncement />
    </div>
  );

  return (
    <TooltipProvider delayDuration={400}>
      <CurrentTimeContext.Provider value={timeSource}>
        <div
          ref={(el) => {
            toolbar.containerRef.current = el;
            fillBelow(el);
          }}
          className="relative flex min-h-0 flex-col gap-2 py-2"
          style={{ height: `calc(100dvh - ${top}px)` }}
          data-session-viewer=""
          data-session-type={sessionTypeOf(s.isPdf, s.isVideo)}
        >
          <ViewerHeader
            title={s.title}
            createdAt={s.createdAt}
            updatedAt={s.updatedAt}
            duration={s.duration}
            speakerCount={speakers}
            uploads={s.uploads}
            readOnlyMode={readOnlyMode}
            hideSupplementary={hideSupplementary}
            supplements={props.supplements}
            onBack={props.onBack}
            onRenameTitle={props.onRenameTitle}
          />
          {dockedBar("top")}
          {bar && floating && (
            <FloatingToolbar
              toolbar={toolbar}
              bottomPercent={15}
              label={t("session.playbackBarLabel")}
              className="w-[90%] max-w-[56rem]"
            >
              {bar}
            </FloatingToolbar>
          )}
          <ReadAloudContext.Provider value={readAloud}>
            <ViewerExportsContext.Provider value={exports}>
              {props.wrapPanels ? props.wrapPanels(panels, layout.activePanelIds) : panels}
            </ViewerExportsContext.Provider>
          </ReadAloudContext.Provider>
          <ExportStatus pendingKey={exports.pendingKey} />
          <ViewerReadingVoiceDialog
            choice={{
              voices: voiceView.voices,
              selectedVoiceId: voiceView.selectedVoiceId,
              confirm: (voiceId) => voiceController.confirm(voiceId),
              returnFocusRef: voiceTrigger,
            }}
          />
          {!hideSupplementary && (
            <ViewerSupplementaryDialog
              sessionId={s.sessionId}
              sessionTitle={s.title}
              existingUploads={supplementaryRows}
              {...supplementaryCalls}
            />
          )}
          {dockedBar("bottom")}
          {s.isPdf && <PdfFooter title={s.title} panels={panelChoice} />}
        </div>
      </CurrentTimeContext.Provider>
    </TooltipProvider>
  );
}

const NO_WORDS: TranscriptWord[] = [];

/** The dialog's rows: the upload's title (or "Untitled") and size. */
export const supplementaryUploads = (uploads: readonly SessionDetailUpload[]): SupplementaryUpload[] =>
  uploads.map((u) => ({ id: u.id, mimeType: u.mimeType, filename: u.title || "Untitled", sizeBytes: u.fileSize }));
const NO_BOOKMARKS: Bookmark[] = [];
