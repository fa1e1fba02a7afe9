// The session viewer: header, player bar, the tiled panels and, for a PDF
// session, its footer. The current time never re-renders this component.
import { useCallback, useMemo } from "react";
import { Loader2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { TooltipProvider } from "@shell/ui/tooltip";
import { sessionTypeOf } from "../layout/sessionLayout";
import { CurrentTimeContext } from "../playback/CurrentTimeContext";
import { ReadAloudContext } from "../voices/readAloud";
import { ExportStatus, ViewerExportsContext } from "./exports";
import { useViewer, useViewerModel, ViewerModelContext } from "./viewerModel";
import { useViewerPage, useViewerPageStore, ViewerPageStoreProvider } from "./viewerPageStore";
import { PdfFooter, ViewerHeader, ViewerReadingVoiceDialog, ViewerSupplementaryDialog } from "./viewerParts";
import { DockedPlaybackBar, FloatingPlaybackBar } from "./ViewerPlaybackBar";
import { usePanelChoice, ViewerPanels } from "./ViewerPanels";
import { supplementaryUploads, type SessionViewerProps } from "./viewerTypes";

export type { PanelRenderer, SessionViewerProps, ViewerSession } from "./viewerTypes";
export { supplementaryUploads } from "./viewerTypes";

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
  props.onRender?.();
  const model = useViewerModel(props);
  const { session: s, readOnlyMode } = props;
  // The frame's column has no height of its own: the viewer fills the window below its top.
  const page = useViewerPageStore();
  const top = useViewerPage((p) => p.top);
  const fillBelow = useCallback(
    (el: HTMLElement | null) => {
      if (el) page.getState().set({ top: Math.max(0, Math.round(el.getBoundingClientRect().top + window.scrollY)) });
    },
    [page],
  );
  const hideSupplementary = model.noteTakerMode || readOnlyMode;
  const { exports } = model.transcript;
  return (
    <ViewerModelContext.Provider value={model}>
      <TooltipProvider delayDuration={400}>
        <CurrentTimeContext.Provider value={model.timeSource}>
          <div
            ref={(el) => {
              model.toolbar.containerRef.current = el;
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
              speakerCount={model.transcript.speakers}
              uploads={s.uploads}
              readOnlyMode={readOnlyMode}
              hideSupplementary={hideSupplementary}
              supplements={props.supplements}
              onBack={props.onBack}
              onRenameTitle={props.onRenameTitle}
            />
            <DockedPlaybackBar where="top" />
            <FloatingPlaybackBar />
            <ReadAloudContext.Provider value={model.readAloud}>
              <ViewerExportsContext.Provider value={exports}>
                {props.wrapPanels ? props.wrapPanels(<ViewerPanels />, model.layout.activePanelIds) : <ViewerPanels />}
              </ViewerExportsContext.Provider>
            </ReadAloudContext.Provider>
            <ExportStatus pendingKey={exports.pendingKey} />
            <ViewerReadingVoiceDialog
              choice={{
                voices: model.voices.view.voices,
                selectedVoiceId: model.voices.view.selectedVoiceId,
                confirm: (voiceId) => model.voices.controller.confirm(voiceId),
                returnFocusRef: model.voiceTrigger,
              }}
            />
            {!hideSupplementary && <SupplementaryDialogPart />}
            <DockedPlaybackBar where="bottom" />
            {s.isPdf && <PdfFooterPart />}
          </div>
        </CurrentTimeContext.Provider>
      </TooltipProvider>
    </ViewerModelContext.Provider>
  );
}

function SupplementaryDialogPart() {
  const { props } = useViewer();
  const { session: s, supplements } = props;
  const rows = useMemo(() => supplementaryUploads(s.uploads), [s.uploads]);
  const calls = useMemo(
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
  return <ViewerSupplementaryDialog sessionId={s.sessionId} sessionTitle={s.title} existingUploads={rows} {...calls} />;
}

function PdfFooterPart() {
  const { props } = useViewer();
  return <PdfFooter title={props.session.title} panels={usePanelChoice()} />;
}
