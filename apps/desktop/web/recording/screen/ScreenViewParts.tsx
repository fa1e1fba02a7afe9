// The parts of the screen recording view's page: the title, the preview, the
// two meters, the status line and the notes pane.
import { useEffect, useMemo, useRef } from "react";
import { useTranslation } from "@shell/i18n";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { COLLAB_CURSOR_COLOR, NoteEditor, currentAccessToken, type CollabConfig } from "../../notes";
import { AudioLevelVisualiser } from "../../media/meters/AudioLevelVisualiser";
import { screenDrawingClock } from "./drawingClock";
import type { NotesPaneResize } from "./notesPane";
import { MAX_TITLE } from "./ScreenSaveDialogs";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";

export function TitleRow() {
  const { t } = useTranslation();
  const store = useScreenPageStore();
  const title = useScreenPage((s) => s.title);
  return (
    <div className="flex items-end gap-3">
      <div className="flex flex-1 flex-col gap-1">
        <Label htmlFor="screen-recording-title">{t("recording.sessionName")}</Label>
        <Input
          id="screen-recording-title"
          value={title}
          placeholder={t("recording.enterSessionTitle")}
          onChange={(e) => e.target.value.length <= MAX_TITLE && store.getState().set({ title: e.target.value })}
        />
      </div>
      <span className="text-muted-foreground pb-2 text-xs tabular-nums">
        {String(title.length).padStart(2, "0")}/{MAX_TITLE}
      </span>
    </div>
  );
}

export function PreviewArea() {
  const preview = useScreenPage((s) => s.preview);
  return (
    <div className="bg-muted relative flex min-h-0 flex-1 items-center justify-center overflow-hidden rounded-lg">
      {preview ? <PreviewSurface stream={preview} /> : null}
    </div>
  );
}

/** The preview: the display stream in a video element, or the native recorder's canvas. */
function PreviewSurface({ stream }: { stream: MediaStream }) {
  const canvas = (stream as unknown as { previewCanvas?: HTMLCanvasElement | null }).previewCanvas ?? null;
  const holder = useRef<HTMLDivElement | null>(null);
  const video = useRef<HTMLVideoElement | null>(null);
  useEffect(() => {
    if (canvas && holder.current) {
      canvas.className = "max-h-full max-w-full object-contain";
      canvas.dataset.testid = "screen-recording-preview";
      holder.current.replaceChildren(canvas);
      return;
    }
    if (video.current && typeof MediaStream !== "undefined" && stream instanceof MediaStream)
      video.current.srcObject = stream;
  }, [canvas, stream]);
  if (canvas) return <div ref={holder} className="flex h-full w-full items-center justify-center" />;
  return (
    <video
      ref={video}
      data-testid="screen-recording-preview"
      muted
      autoPlay
      playsInline
      className="max-h-full max-w-full"
    />
  );
}

/** Both meters draw on the page's one clock, with the preview. */
export function MeterRow() {
  const { t } = useTranslation();
  const active = useScreenPage((s) => s.state !== "idle");
  const systemAudio = useScreenPage((s) => s.systemAudio);
  const micOn = useScreenPage((s) => s.micOn);
  const systemLevels = useScreenPage((s) => s.systemLevels);
  const micLevels = useScreenPage((s) => s.micLevels);
  return (
    <div className="flex flex-wrap gap-4">
      {systemAudio ? (
        <div className="flex items-center gap-2" data-testid="system-audio-meter">
          <span className="text-sm">{t("session.systemAudio")}</span>
          {!systemLevels && active ? (
            <span className="text-muted-foreground text-xs">{t("session.noAudioDetected")}</span>
          ) : null}
          <AudioLevelVisualiser
            analyserNode={systemLevels}
            colour="96, 165, 250"
            className="h-8 w-40"
            clock={screenDrawingClock}
          />
        </div>
      ) : null}
      {micOn ? (
        <div className="flex items-center gap-2" data-testid="microphone-meter">
          <span className="text-sm">{t("session.microphone")}</span>
          <AudioLevelVisualiser
            analyserNode={micLevels}
            colour="52, 211, 153"
            className="h-8 w-40"
            clock={screenDrawingClock}
          />
        </div>
      ) : null}
    </div>
  );
}

export function StatusLine() {
  const { t } = useTranslation();
  const state = useScreenPage((s) => s.state);
  const ended = useScreenPage((s) => s.ended);
  const text =
    state === "idle"
      ? t("recording.screenCaptureIdleHint")
      : ended
        ? t("recording.sessionEndedNotice")
        : state === "paused"
          ? t("recording.paused")
          : t("recording.nowRecording");
  return (
    <p role="status" aria-live="polite" className="text-muted-foreground text-sm" data-testid="screen-recording-status">
      {text}
    </p>
  );
}

export interface NotesCollaboration {
  serverUrl: string;
  userName: string;
  sessionId: string;
}

export function NotesPane({
  pane,
  collaboration,
}: {
  pane: NotesPaneResize;
  collaboration: NotesCollaboration | null | undefined;
}) {
  const { t } = useTranslation();
  const shown = useScreenPage((s) => s.notesShown);
  const notesConfig = useMemo<CollabConfig | undefined>(() => {
    const c = collaboration;
    if (!c) return undefined;
    return {
      serverUrl: c.serverUrl,
      roomName: c.sessionId,
      user: { name: c.userName, color: COLLAB_CURSOR_COLOR },
      token: currentAccessToken,
    };
  }, [collaboration]);
  if (!shown) return null;
  return (
    <>
      <div
        role="separator"
        tabIndex={0}
        aria-orientation="vertical"
        aria-valuenow={pane.width}
        aria-valuetext={t("recording.notesPanelWidthValue", { width: pane.width })}
        aria-label={t("recording.notesPanelResizeHandle")}
        onKeyDown={pane.onSeparatorKeyDown}
        onMouseDown={pane.onSeparatorMouseDown}
        className="bg-border hover:bg-primary/40 focus-visible:bg-primary/60 w-1 shrink-0 cursor-col-resize outline-none"
      />
      <aside
        style={{ width: pane.width }}
        className="min-h-0 shrink-0 overflow-auto border-l"
        aria-label={t("session.notesPanelLabel")}
      >
        <NoteEditor
          key={notesConfig ? "collab" : "local"}
          collaboration={notesConfig}
          placeholder={t("recording.notesPlaceholder")}
          stickySimpleToolbar={false}
        />
      </aside>
    </>
  );
}
