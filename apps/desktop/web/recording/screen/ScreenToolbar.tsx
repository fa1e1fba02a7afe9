// The floating bar of the screen recording view: the stopwatch with its
// recording dot, pause and resume, discard, bookmark, notes, settings and the
// main start or finish button.
import { CircleIcon, NotebookPenIcon, SettingsIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationSeconds } from "@shell/lib/format";
import { useMediaQuery } from "@shell/layout/frameHooks";
import { TooltipProvider } from "@shell/ui/tooltip";
import { useSteppedPulse } from "@shell/feedback/PulsingDot";
import {
  FloatingToolbar,
  ToolbarNudgeControl,
  useToolbarNudge,
  type useDraggableToolbar,
} from "@shell/ui/toolbar/index";
import { IconControl, RecordingActionControls, RecordingMainButton } from "../view/RecordingControls";
import { screenDrawingClock } from "./drawingClock";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";
import type { ScreenRecordingController } from "./useScreenRecordingController";

export const COMPACT_TOOLBAR_QUERY = "(max-width: 800px)";
const NARROW_QUERY = "(max-width: 639px)";

export function ScreenToolbar({
  toolbar,
  controller,
}: {
  toolbar: ReturnType<typeof useDraggableToolbar>;
  controller: ScreenRecordingController;
}) {
  const { t } = useTranslation();
  const store = useScreenPageStore();
  const set = store.getState().set;
  const state = useScreenPage((s) => s.state);
  const notesShown = useScreenPage((s) => s.notesShown);
  const active = state !== "idle";
  const nudge = useToolbarNudge(toolbar, { floating: true });
  const compact = useMediaQuery(COMPACT_TOOLBAR_QUERY);
  const narrow = useMediaQuery(NARROW_QUERY);
  return (
    <TooltipProvider delayDuration={400}>
      <FloatingToolbar
        toolbar={toolbar}
        bottomPercent={5}
        label={t("recording.controls")}
        className="gap-1 rounded-full px-2 py-1"
      >
        <ToolbarNudgeControl nudge={nudge} />
        <Stopwatch />
        <RecordingActionControls
          recordingState={state}
          isActive={active}
          onToggleRecording={controller.togglePause}
          onDiscard={() => set({ discardOpen: true })}
          onAddBookmark={controller.addBookmark}
        />
        <IconControl
          tip={notesShown ? t("recording.hideNotes") : t("recording.showNotes")}
          label={notesShown ? t("recording.hideSessionNotes") : t("recording.showSessionNotes")}
          icon={NotebookPenIcon}
          onClick={() => set({ notesShown: !store.getState().notesShown })}
        />
        <IconControl
          tip={t("settings.title")}
          label={t("recording.recordingSettings")}
          icon={SettingsIcon}
          onClick={() => set({ settingsOpen: true })}
        />
        <RecordingMainButton
          active={active}
          iconOnly={compact}
          shortText={narrow}
          startHint={null}
          onFinish={controller.finishRequest}
          onStart={() => void controller.start()}
        />
      </FloatingToolbar>
    </TooltipProvider>
  );
}

/** The time recorded, the only part redrawn every second. */
function Stopwatch() {
  const state = useScreenPage((s) => s.state);
  const elapsed = useScreenPage((s) => s.elapsed);
  // Its steps are drawn with the preview and the meters, in the same frames.
  const dot = useSteppedPulse<SVGSVGElement>(state === "recording", screenDrawingClock);
  return (
    <span className="flex items-center gap-1 px-2 text-sm tabular-nums" data-testid="screen-recording-elapsed">
      <CircleIcon
        ref={dot}
        className={cn(
          "size-3",
          state === "recording" ? "fill-status-error text-status-error" : "text-muted-foreground",
        )}
      />
      {formatDurationSeconds(state !== "idle" ? elapsed : 0)}
    </span>
  );
}
