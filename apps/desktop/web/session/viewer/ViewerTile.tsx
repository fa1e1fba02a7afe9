// One tile of the viewer's panels: the video, transcript, bookmarks or quiz,
// or a panel the host draws; a panel in its own window leaves a placeholder.
import { Suspense } from "react";
import { useTranslation } from "@shell/i18n";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { Button } from "@shell/ui/button";
import { BookmarksPanel } from "../bookmarks";
import { QuizPanel } from "../../notes";
import { PANEL_LABEL_KEYS, type ViewerPanelId } from "../layout/sessionLayout";
import { PoppedOutPlaceholder } from "../playback/PlaybackBar";
import { isPanelId } from "../popout/protocol";
import { LiveTranscriptPanel } from "../transcript/TranscriptTile";
import { LiveVideoPanel } from "../video/LiveVideoPanel";
import { NO_WORDS } from "./useViewerTranscript";
import { useViewer } from "./viewerModel";
import { useViewerPage } from "./viewerPageStore";

/** A tile's name: the panel's label, or its id for a panel without one. */
export function usePanelLabel(): (id: string) => string {
  const { t } = useTranslation();
  return (id) => (id in PANEL_LABEL_KEYS ? t(PANEL_LABEL_KEYS[id as ViewerPanelId]) : id);
}

const SURFACES: Record<string, string> = {
  transcript: "transcript",
  notes: "personal-notes",
  proNotes: "pro-notes",
  document: "document",
};

export function ViewerTile({ id }: { id: string }) {
  const { t } = useTranslation();
  const { popout, playback, layout } = useViewer();
  const label = usePanelLabel()(id);
  if (isPanelId(id) && popout.poppedPanelIds.includes(id)) {
    const placeholder = (
      <PoppedOutPlaceholder
        panelTitle={label}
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
  return (
    <ErrorBoundary
      title={`Failed to load ${label}`}
      fallback={(_e, reset) => (
        <div className="flex h-full flex-col items-center justify-center gap-2 p-4 text-sm">
          <p>{label} failed to render.</p>
          <Button type="button" size="sm" onClick={reset}>
            {t("common.tryAgain")}
          </Button>
        </div>
      )}
    >
      <div className="h-full min-h-0" data-surface={SURFACES[id]}>
        <TileContent id={id} />
      </div>
    </ErrorBoundary>
  );
}

function TileContent({ id }: { id: string }) {
  const { props, playback, layout, words, transcript, notes, voices } = useViewer();
  const showSpeakers = useViewerPage((p) => p.showSpeakers);
  const showTimestamps = useViewerPage((p) => p.showTimestamps);
  const autoScroll = useViewerPage((p) => p.autoScroll);
  const setAutoScroll = useViewerPage((p) => p.setAutoScroll);
  const s = props.session;
  if (id === "video")
    return (
      <LiveVideoPanel
        mediaElement={playback.mediaElement}
        words={words}
        showCaptions={transcript.showCaptions}
        fontSize={layout.captionFontSize}
        position={layout.captionPosition}
        captionTrackUrl={transcript.captionTrackUrl}
      />
    );
  if (id === "transcript")
    return (
      <LiveTranscriptPanel
        abstract={s.abstract}
        keywords={s.keywords}
        transcript={words}
        showSpeakers={showSpeakers}
        showTimestamps={showTimestamps}
        autoScroll={autoScroll}
        abstractOpen={layout.abstractOpen}
        onAbstractOpenChange={layout.setAbstractOpen}
        onAutoScrollChange={setAutoScroll}
        onSeek={playback.handleSeek}
        speakerNames={transcript.speakerNames}
        speakerColours={transcript.speakerColours}
        cachedTranscript={transcript.cache.cached}
        onTranscriptBuilt={transcript.cache.onTranscriptBuilt}
        voiceGenerating={voices.view.generating}
        transcriptUnreadable={words.length === 0 && !!s.transcriptUnreadable}
      />
    );
  if (id === "bookmarks")
    return (
      <BookmarksPanel
        bookmarks={props.bookmarks.items}
        transcript={words}
        onSeek={playback.handleSeek}
        onRemove={notes.removeBookmark}
        onUpdateColour={notes.colourBookmark}
        onAdd={notes.addBookmark}
        onAddToNotes={notes.notesAvailable ? notes.addTextToNotes : undefined}
        readOnly={props.readOnlyMode}
      />
    );
  if (id === "quiz")
    return (
      <Suspense fallback={null}>
        <QuizPanel
          questions={s.quiz ?? []}
          onAddToNotes={notes.notesAvailable ? notes.addQuizCardToNotes : undefined}
        />
      </Suspense>
    );
  return props.renderPanel(id as ViewerPanelId);
}
