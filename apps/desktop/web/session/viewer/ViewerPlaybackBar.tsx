// The player bar with its waveform, docked above or below the panels or
// floating over them; a PDF session has none.
import { useTranslation } from "@shell/i18n";
import { FloatingToolbar } from "@shell/ui/toolbar";
import type { Bookmark } from "../bookmarks";
import type { DockPosition } from "../layout/sessionLayout";
import { PlaybackBar } from "../playback/PlaybackBar";
import { LiveWaveform } from "../waveform/LiveWaveform";
import { useViewer } from "./viewerModel";

const NO_BOOKMARKS: Bookmark[] = [];

export function DockedPlaybackBar({ where }: { where: DockPosition }) {
  const { props, effectiveDock } = useViewer();
  if (props.session.isPdf || effectiveDock !== where) return null;
  return (
    <div className="mx-2 rounded-2xl border border-border bg-card px-2 py-1.5 shadow-sm" data-bar-dock={where}>
      <ViewerPlaybackBar />
    </div>
  );
}

export function FloatingPlaybackBar() {
  const { t } = useTranslation();
  const { props, floating, toolbar } = useViewer();
  if (props.session.isPdf || !floating) return null;
  return (
    <FloatingToolbar
      toolbar={toolbar}
      bottomPercent={15}
      label={t("session.playbackBarLabel")}
      className="w-[90%] max-w-[56rem]"
    >
      <ViewerPlaybackBar />
    </FloatingToolbar>
  );
}

function ViewerPlaybackBar() {
  const m = useViewer();
  const { props, playback, layout, narrow, noteTakerMode, mediaUrl, voices, notes } = m;
  const { session: s, features, noteTaker } = props;
  const barDuration = playback.mediaDurationMs ?? s.duration;
  const waveformShown = !narrow && layout.showWaveform && !!mediaUrl && !s.isPdf;
  const waveform = waveformShown ? (
    <LiveWaveform
      audioUrl={mediaUrl}
      duration={barDuration}
      bookmarks={noteTakerMode ? NO_BOOKMARKS : props.bookmarks.items}
      cachedPeaks={m.waveformPeaks.cachedPeaks}
      onPeaksComputed={m.waveformPeaks.onPeaksComputed}
      onSeek={playback.handleSeek}
    />
  ) : undefined;
  return (
    <PlaybackBar
      playback={playback}
      title={s.title}
      hideTitle
      duration={barDuration}
      audioUrl={mediaUrl}
      waveform={waveform}
      voiceGenerating={voices.view.generating}
      readingVoiceName={m.readingVoiceBusy ? voices.currentReadingVoiceName : null}
      isPdf={s.isPdf}
      noteTakerMode={noteTakerMode}
      noteTakerOrderId={noteTaker.orderId}
      onSubmitProNotes={noteTaker.onSubmit}
      onSetSubmitConfirmOpen={noteTaker.onSetSubmitConfirmOpen}
      onRequestProNotes={noteTakerMode || s.isPdf ? undefined : props.onRequestProNotes}
      showStudyAssistant={!noteTakerMode && features.showStudyAssistant}
      studyAssistantInMenu={m.extraSmall}
      onAddBookmark={notes.addBookmark}
      dockPosition={m.effectiveDock}
      onSetDockPosition={m.setDock}
      isDocked={!m.floating}
      showWaveform={!narrow && layout.showWaveform}
      onSetShowWaveform={layout.setShowWaveform}
      waveformDisabled={narrow}
      nudge={m.floating ? m.nudge : undefined}
      hasSavedLayout={layout.hasSavedLayout}
      onSaveLayout={layout.saveLayout}
      onTogglePanel={m.tiles.togglePanel}
      onLoadSaved={m.tiles.loadSaved}
      availablePanels={m.availablePanels}
      activePanelIds={layout.activePanelIds}
      readOnlyMode={props.readOnlyMode}
    />
  );
}
