// A tile's title bar: its name, its own tools (the transcript's reading
// voice and options, the video's captions), pop out and close.
import { ExternalLinkIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { isPanelId } from "../popout/protocol";
import { TranscriptOptions } from "../transcript/TranscriptOptions";
import { speakerColourOptions } from "../transcript/buildTranscriptHtml";
import { CaptionOverlayOptions } from "../video/VideoPanel";
import { toggledOverride } from "../video/captions";
import { ReadAloudMenu } from "../voices/ReadAloudMenu";
import { useViewer } from "./viewerModel";
import { useViewerPage, useViewerPageStore } from "./viewerPageStore";
import { IconTip } from "./viewerParts";
import { usePanelLabel } from "./ViewerTile";

export function TileTitleBar({ id }: { id: string }) {
  const { t } = useTranslation();
  const { popout, noteTakerMode, tiles } = useViewer();
  const label = usePanelLabel()(id);
  const popped = isPanelId(id) && popout.poppedPanelIds.includes(id);
  const canClose = !(noteTakerMode && id === "proNotes");
  const canPopOut = popout.canPopOut && isPanelId(id) && !popped && !(noteTakerMode && id === "proNotes");
  return (
    <div
      className="flex w-full items-center gap-2 px-2"
      onMouseDown={(e) => (id === "transcript" || id === "video") && e.stopPropagation()}
    >
      <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{label}</h2>
      {/* A panel in its own window is driven there: its tile offers only to close it. */}
      {!popped && id === "transcript" && <TranscriptTools />}
      {!popped && id === "video" && <VideoTools />}
      {canPopOut && (
        <IconTip label={t("session.popOutPanelNamed", { name: label })}>
          <Button
            type="button"
            variant="ghost"
            className="size-7 min-h-0 min-w-0 p-0"
            aria-label={t("session.popOutPanelNamed", { name: label })}
            data-popout-button={id}
            onMouseDown={(e) => e.stopPropagation()}
            onClick={() => tiles.popOut(id)}
          >
            <ExternalLinkIcon className="size-4" aria-hidden="true" />
          </Button>
        </IconTip>
      )}
      {canClose && (
        <IconTip label={t("session.closePanel")}>
          <Button
            type="button"
            variant="ghost"
            className="size-7 min-h-0 min-w-0 p-0"
            aria-label={t("session.closePanelNamed", { name: label })}
            onMouseDown={(e) => e.stopPropagation()}
            onClick={() => tiles.closePanel(id)}
          >
            <XIcon className="size-4" aria-hidden="true" />
          </Button>
        </IconTip>
      )}
    </div>
  );
}

function TranscriptTools() {
  const { props, voices, playNow, playPending, voiceTrigger, words, transcript } = useViewer();
  const page = useViewerPageStore();
  const showSpeakers = useViewerPage((p) => p.showSpeakers);
  const showTimestamps = useViewerPage((p) => p.showTimestamps);
  const autoScroll = useViewerPage((p) => p.autoScroll);
  const setShowSpeakers = useViewerPage((p) => p.setShowSpeakers);
  const setShowTimestamps = useViewerPage((p) => p.setShowTimestamps);
  const setAutoScroll = useViewerPage((p) => p.setAutoScroll);
  const { exports, html } = transcript;
  return (
    <>
      {!props.session.isPdf && (
        <ReadAloudMenu
          readingVoiceName={voices.readingVoiceName}
          readingVoiceStatus={voices.status}
          generating={voices.view.generating}
          onRequestReadingVoice={() => voices.controller.requestReadingVoice()}
          onUseOriginalAudio={() => voices.controller.useOriginalAudio()}
          onChangeReadingVoice={() => page.getState().set({ voiceDialogOpen: true })}
          play={playNow}
          playPending={playPending}
          triggerRef={voiceTrigger}
        />
      )}
      <TranscriptOptions
        showSpeakers={showSpeakers}
        showTimestamps={showTimestamps}
        autoScroll={autoScroll}
        onShowSpeakersChange={setShowSpeakers}
        onShowTimestampsChange={setShowTimestamps}
        onAutoScrollChange={setAutoScroll}
        speakers={{
          speakers: transcript.speakerIds,
          speakerNames: transcript.speakerNames,
          speakerColours: transcript.speakerColours,
          colourOptions: speakerColourOptions,
          onRenameSpeaker: props.speakers.onRename,
          onColourSpeaker: props.speakers.onRecolour,
        }}
        hasWords={words.length > 0}
        hasMarkup={!!transcript.cache.cached?.html}
        exporting={exports.pendingKey !== null}
        pendingItem={transcript.pending}
        onDownloadText={() => exports.start("transcript-text", { words })}
        onDownloadPdf={() => html && exports.start("transcript-pdf", { html })}
        onDownloadDocx={() => html && exports.start("transcript-docx", { html })}
      />
    </>
  );
}

function VideoTools() {
  const { props, layout, transcript } = useViewer();
  if (!props.session.isVideo) return null;
  const { showCaptions, transcriptOpen } = transcript;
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
}
