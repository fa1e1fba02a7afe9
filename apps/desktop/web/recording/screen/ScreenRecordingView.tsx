// The screen of a screen recording: the capture engine, the microphone
// preview, the floating toolbar, the time limits, the meters, the notes pane
// and the settings, save, discard and leave dialogs, as parts reading the
// view's own store.
import { useCallback, useEffect } from "react";
import { useDraggableToolbar } from "@shell/ui/toolbar/index";
import { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import type { NativeSlice } from "../../media/recorder/nativeSoundRecorder";
import type { RecordingQuality } from "./capturePresets";
import {
  useWebviewCaptureEngine,
  type CaptureCallbacks,
  type CaptureEngine,
  type CapturePlatform,
  type CaptureResult,
  type SystemAudioStartResult,
} from "./captureEngine";
import { useNotesPaneResize } from "./notesPane";
import { ScreenPageStoreProvider, useScreenPage } from "./screenPageStore";
import { ScreenSaveDialogs } from "./ScreenSaveDialogs";
import { ScreenSettingsDialog } from "./ScreenSettingsDialog";
import { ScreenToolbar } from "./ScreenToolbar";
import { MeterRow, NotesPane, PreviewArea, StatusLine, TitleRow } from "./ScreenViewParts";
import { useScreenRecordingController } from "./useScreenRecordingController";

export { CAP_TOAST_ID, MAX_SCREEN_RECORDING_SECONDS, WARNING_SECONDS, nextElapsedSeconds } from "./useRecordingClock";
export { COMPACT_TOOLBAR_QUERY } from "./ScreenToolbar";

export interface ScreenRecordingViewProps {
  bookmarkCorrelationId: string;
  collaboration?: { serverUrl: string; userName: string; sessionId: string } | null;
  quality: RecordingQuality;
  onQualityChange(quality: RecordingQuality): void;
  onStartSystemAudio(): Promise<SystemAudioStartResult>;
  onStopSystemAudio(): void;
  checkSystemAudioPermission(): Promise<boolean>;
  onOpenSystemAudioSettings(): void;
  onRecordingChunkAvailable(index: number, blob: Blob, mimeType: string, title: string): void;
  /** The native recorder wrote a slice into its file (id = the recording id). */
  onRecordingFileSlice?(recordingId: string, slice: NativeSlice, mimeType: string, title: string): void;
  onActiveChange(active: boolean): void;
  onSessionEnded(): void;
  onFinish(
    title: string,
    result: CaptureResult,
    durationMs: number,
    recordingId: string,
    onProgress: (current: number, total: number) => void,
    extras: { bookmarkTimestamps: number[] },
  ): Promise<void>;
  onDiscard(): void;
  leaveConfirmOpen: boolean;
  onLeaveConfirm(): void;
  onLeaveCancel(): void;
  /** The media the engine uses (the desktop's native recorder, a test's fake). */
  capturePlatform?: () => CapturePlatform;
  /** Tests hand in an engine of their own. */
  engine?: CaptureEngine;
}

export function ScreenRecordingView(props: ScreenRecordingViewProps) {
  return (
    <ScreenPageStoreProvider>
      <ScreenRecordingParts {...props} />
    </ScreenPageStoreProvider>
  );
}

function ScreenRecordingParts(props: ScreenRecordingViewProps) {
  const callbacks: CaptureCallbacks = {
    onStartSystemAudio: props.onStartSystemAudio,
    onStopSystemAudio: props.onStopSystemAudio,
    checkSystemAudioPermission: props.checkSystemAudioPermission,
  };
  const ownEngine = useWebviewCaptureEngine(callbacks, props.capturePlatform);
  const engine = props.engine ?? ownEngine;
  const devices = useAudioInputDevices();
  const controller = useScreenRecordingController(props, engine, devices);
  const notesPane = useNotesPaneResize();
  const toolbar = useDraggableToolbar();

  // Activity report.
  const active = useScreenPage((s) => s.state !== "idle");
  const onActiveChange = props.onActiveChange;
  useEffect(() => onActiveChange(active), [active, onActiveChange]);

  // The root is both the notes pane's room and the bar's container.
  const { attachContainer } = notesPane;
  const { containerRef } = toolbar;
  const attachRoot = useCallback(
    (el: HTMLDivElement | null) => {
      attachContainer(el);
      containerRef.current = el;
    },
    [attachContainer, containerRef],
  );

  return (
    <div className="relative flex h-full min-h-0 w-full" data-testid="screen-recording-view" ref={attachRoot}>
      <div className="flex min-w-0 flex-1 flex-col gap-3 p-4 pb-24">
        <TitleRow />
        <PreviewArea />
        <MeterRow />
        <StatusLine />
      </div>
      <NotesPane pane={notesPane} collaboration={props.collaboration} />
      <ScreenToolbar toolbar={toolbar} controller={controller} />
      <ScreenSettingsDialog devices={devices} quality={props.quality} onQualityChange={props.onQualityChange} />
      <ScreenSaveDialogs
        controller={controller}
        leaveConfirmOpen={props.leaveConfirmOpen}
        onLeaveCancel={props.onLeaveCancel}
      />
    </div>
  );
}
