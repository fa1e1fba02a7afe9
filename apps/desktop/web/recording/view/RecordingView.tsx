// The screen of a microphone recording: header with the title, the control
// bar, and up to three panes (notes, live captions, slides) in a layout tree.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { CaptionsIcon, HomeIcon, NotebookPenIcon, PresentationIcon, TagIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { COLLAB_CURSOR_COLOR, NoteEditor, currentAccessToken, type CollabConfig } from "../../notes";
import { isTyping, useDraggableToolbar, useToolbarNudge } from "@shell/ui/toolbar/index";
import { PaneLayout } from "@shell/ui/panes/PaneLayout";
import {
  guardLayoutResize,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  RECORDING_TILING_MIN_PERCENT,
} from "@shell/ui/panes/layoutTree";
import type { LayoutTree } from "@shell/ui/panes/layoutTree";
import { useElementSize } from "@shell/ui/panes/useElementSize";
import { useMaxPanes } from "@shell/ui/panes/usePaneLimit";
import { SlideDeckPanel, useSlideDeck, type SlideDeckPanelHandle } from "../slides";
import { RecordingSettingsDialog } from "../../media/devices/RecordingSettingsDialog";
import { AudioLevelVisualiser } from "../../media/meters/AudioLevelVisualiser";
import { useAudioRecording, type AudioRecordingOptions, type RestoredRecording } from "../engine/useAudioRecording";
import { lengthVerdict, useSilenceCheck } from "./guards";
import { captionerTags } from "../../media/captions/captionVocabulary";
import { useLiveCaptioning } from "../../media/captions/useLiveCaptioning";
import { CaptionsPane } from "./CaptionsPane";
import { RecordingControls } from "./RecordingControls";
import { DiscardRecordingDialog, MAX_TITLE_LENGTH, SaveRecordingDialog, type SaveProgress } from "./RecordingDialogs";
import {
  fitRecordingLayout,
  openRecordingPanes,
  readRecordingLayout,
  readToolbarDocked,
  saveRecordingLayout,
  saveToolbarDocked,
  toggleRecordingPane,
  type RecordingPaneId,
} from "./recordingLayout";
import { stageBookmark, stagedBookmarkTimestamps } from "./stagedBookmarks";
import type { RecordingMedia } from "../../data/uploads/multipartUpload";

const log = createLogger("RecordingView");

export interface RecordingViewProps {
  localSessionId: string;
  collaboration?: { serverUrl: string; userName: string } | null;
  onFinish(
    title: string,
    audioBlob: RecordingMedia,
    durationMs: number,
    localSessionId: string,
    onProgress: (current: number, total: number) => void,
    extras: { bookmarkTimestamps: number[]; supplementaryFiles: File[] },
  ): Promise<void>;
  onDiscard(): void;
  onRecordingChunkAvailable?: AudioRecordingOptions["onRecordingChunkAvailable"];
  onRecordingStateChange?: AudioRecordingOptions["onRecordingStateChange"];
  onRecordingFileSlice?: AudioRecordingOptions["onRecordingFileSlice"];
  getBackgroundElapsedSeconds?: () => number | null | undefined;
  recoveredSession?: RestoredRecording | null;
  getBackgroundTitle?: () => string | null | undefined;
  onConvertSlides?: (file: File) => Promise<string>;
  onGetLiveCaptionToken?: () => Promise<string>;
  onNavigateHome(): void;
  saveLocked?: boolean;
  onDiscardConfirmOpen?: () => void;
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => (typeof window === "undefined" ? 1280 : window.innerWidth));
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

const PANE_ICONS: Record<RecordingPaneId, typeof CaptionsIcon> = {
  captions: CaptionsIcon,
  notes: NotebookPenIcon,
  slides: PresentationIcon,
};

// Alt+key while live captions run, outside text fields.
const TAG_KEYS: Record<string, string> = {
  KeyI: "[inaudible]",
  KeyC: "[crosstalk]",
  KeyS: "[silence]",
  KeyL: "[laughter]",
  KeyM: "[music]",
  KeyA: "[applause]",
};

export function RecordingView(props: RecordingViewProps) {
  const { t } = useTranslation();
  const { localSessionId, saveLocked = false, recoveredSession } = props;
  const engine = useAudioRecording({
    recoveredSession,
    getBackgroundElapsedSeconds: props.getBackgroundElapsedSeconds,
    onRecordingChunkAvailable: props.onRecordingChunkAvailable,
    onRecordingStateChange: props.onRecordingStateChange,
    onRecordingFileSlice: props.onRecordingFileSlice,
    onRecorderProblem: ({ kind }) =>
      kind === "device-lost"
        ? toast.warning(t("recording.micLostTitle"), { description: t("recording.micLostKeptDescription") })
        : toast.error(t("recording.micStartFailed")),
  });
  const { recordingState, elapsedSeconds, isActive } = engine;

  const [title, setTitle] = useState(() =>
    engine.hasBackgroundRecording ? (props.getBackgroundTitle?.() ?? "") : (recoveredSession?.title ?? ""),
  );
  // Idempotent, so it runs in render: slices and reports carry the title at once.
  engine.syncTitle(title);
  const changeTitle = (next: string) => {
    if (next.length <= MAX_TITLE_LENGTH) setTitle(next);
  };

  const available = useMemo(
    () => ({ captions: !!props.onGetLiveCaptionToken, slides: !!props.onConvertSlides }),
    [props.onGetLiveCaptionToken, props.onConvertSlides],
  );
  const [layout, setLayoutState] = useState<LayoutTree>(() => readRecordingLayout(available));
  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  const setLayout = useCallback((next: LayoutTree) => {
    layoutRef.current = next;
    setLayoutState(next);
    saveRecordingLayout(next);
  }, []);
  const [paneWidth, paneHeight, attachPanes] = useElementSize<HTMLDivElement>();
  const maxPanes = useMaxPanes();
  const windowWidth = useWindowWidth();

  useEffect(() => {
    const fitted = fitRecordingLayout(layoutRef.current, maxPanes);
    if (fitted !== layoutRef.current) setLayout(fitted);
  }, [maxPanes, setLayout]);

  const [dockedPreference, setDockedPreference] = useState(readToolbarDocked);
  const docked = dockedPreference && windowWidth > 1024;
  const toolbar = useDraggableToolbar();
  const nudge = useToolbarNudge(toolbar, { floating: !docked, enabled: !saveLocked });

  const [saveOpen, setSaveOpen] = useState(!!recoveredSession);
  const [saving, setSaving] = useState(false);
  const [progress, setProgress] = useState<SaveProgress>({ current: 0, total: 0 });
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [discardOpen, setDiscardOpen] = useState(false);

  const captions = useLiveCaptioning(
    recordingState,
    engine.captureDeviceId,
    props.onGetLiveCaptionToken,
    undefined,
    undefined,
    () => elapsedRef.current,
  );
  const elapsedRef = useRef(elapsedSeconds);
  elapsedRef.current = elapsedSeconds;

  const slides = useSlideDeck(props.onConvertSlides);
  const slidePanel = useRef<SlideDeckPanelHandle | null>(null);

  // Length guard: a warning five minutes before the limit, a pause at the limit.
  const warnedRef = useRef(false);
  const toggleRef = useRef(engine.handleToggleRecording);
  toggleRef.current = engine.handleToggleRecording;
  useEffect(() => {
    const verdict = lengthVerdict(recordingState, elapsedSeconds, warnedRef.current);
    if (verdict === "limit") {
      toggleRef.current();
      setSaveOpen(true);
      toast.warning(t("toast.recordingMaxLengthReached"));
    } else if (verdict === "warn") {
      warnedRef.current = true;
      toast.warning(t("toast.recordingFiveMinutesRemaining"));
    }
  }, [recordingState, elapsedSeconds, t]);

  useSilenceCheck(recordingState, engine.analyserNode, () =>
    toast.warning(t("recording.silenceWarning"), { duration: 8000 }),
  );

  // Caption tags from the keyboard, only while live captions run.
  const insertTag = captions.insertCaptionerTag;
  const live = captions.liveCaptionActive;
  useEffect(() => {
    if (!live || saveLocked) return;
    const onKey = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || isTyping(event.target)) return;
      const tag = TAG_KEYS[event.code];
      if (!tag) return;
      event.preventDefault();
      insertTag(tag);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [live, saveLocked, insertTag]);

  const openPanes = useMemo(() => new Set(openRecordingPanes(layout)), [layout]);
  const togglePane = (id: RecordingPaneId) => {
    const next = toggleRecordingPane(layout, id, available, maxPanes, paneWidth, paneHeight);
    if (next !== layout) setLayout(next);
  };
  const onTilingChange = (next: LayoutTree) => {
    const guarded = guardLayoutResize(
      normaliseLayout(next),
      layout,
      paneWidth,
      paneHeight,
      MIN_PANE_SIZE_PX,
      MIN_PANE_SIZE_PX,
    );
    if (guarded !== layout) setLayout(guarded);
  };

  const addBookmark = () => {
    try {
      stageBookmark(localSessionId, elapsedSeconds);
      toast.success(t("session.bookmarkAdded"));
    } catch (error) {
      log.warn("Failed to stage bookmark", error);
    }
  };

  const finish = () => {
    if (recordingState === "recording") engine.handleToggleRecording();
    setSaveOpen(true);
  };

  const save = async () => {
    setSaving(true);
    try {
      const final = await engine.finaliseRecording();
      await props.onFinish(
        title.trim() || "Untitled session",
        final.audioBlob,
        final.durationMs,
        localSessionId,
        (current, total) => setProgress({ current, total }),
        {
          bookmarkTimestamps: stagedBookmarkTimestamps(localSessionId),
          supplementaryFiles: slides.file ? [slides.file] : [],
        },
      );
    } catch (error) {
      log.warn("Save step ended with a failure", error);
    } finally {
      engine.cleanup();
      setSaving(false);
      setSaveOpen(false);
      setProgress({ current: 0, total: 0 });
    }
  };

  const notesConfig = useMemo<CollabConfig | undefined>(() => {
    const c = props.collaboration;
    if (!c) return undefined;
    return {
      serverUrl: c.serverUrl,
      roomName: localSessionId,
      user: { name: c.userName, color: COLLAB_CURSOR_COLOR },
      token: currentAccessToken,
    };
  }, [props.collaboration, localSessionId]);

  const paneTitle = (id: string) =>
    id === "captions" ? "Live Caption" : id === "notes" ? "Personal Notes" : t("recording.slides");

  const renderPane = (id: string): ReactNode => {
    if (id === "notes")
      return (
        <div className="h-full min-h-0 overflow-auto" data-surface="personal-notes">
          <NoteEditor
            key={notesConfig ? "collab" : "local"}
            collaboration={notesConfig}
            placeholder={t("recording.notesPlaceholder")}
            stickySimpleToolbar={false}
          />
        </div>
      );
    if (id === "captions")
      return (
        <CaptionsPane captions={captions} recording={recordingState === "recording"} elapsedSeconds={elapsedSeconds} />
      );
    if (id === "slides")
      return (
        <SlideDeckPanel
          ref={slidePanel}
          status={slides.status}
          pdfUrl={slides.pdfUrl}
          fileName={slides.fileName}
          onPickFile={slides.convertFile}
        />
      );
    return null;
  };

  const renderTitleBar = (id: string): ReactNode => {
    const Icon = PANE_ICONS[id as RecordingPaneId] ?? NotebookPenIcon;
    const name = paneTitle(id);
    return (
      <div className="flex w-full min-w-0 items-center gap-2 px-2">
        <Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
        <span className="truncate text-sm font-medium">{name}</span>
        <span className="flex-1" />
        {id === "slides" && slides.status === "ready" ? (
          <>
            {windowWidth >= 640 ? (
              <span className="max-w-[16ch] truncate text-xs text-muted-foreground" title={slides.fileName}>
                {slides.fileName}
              </span>
            ) : null}
            <Button type="button" size="xs" variant="ghost" onClick={() => slidePanel.current?.openPicker()}>
              {t("recording.replaceSlides")}
            </Button>
          </>
        ) : null}
        {id === "captions" && captions.liveCaptionActive ? (
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button type="button" size="icon-xs" variant="ghost" aria-label={t("recording.insertCaptionerTag")}>
                <TagIcon aria-hidden="true" />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              <DropdownMenuLabel>{t("recording.captionerTagsHeading")}</DropdownMenuLabel>
              {captionerTags.map((tag) => (
                <DropdownMenuItem key={tag.key} onSelect={() => captions.insertCaptionerTag(tag.label)}>
                  <span className="flex-1">{tag.label}</span>
                  <span className="text-xs text-muted-foreground">{tag.hotkey}</span>
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        ) : null}
        <Button
          type="button"
          size="icon-xs"
          variant="ghost"
          aria-label={t("session.closePanelNamed", { name })}
          onClick={() => togglePane(id as RecordingPaneId)}
        >
          <XIcon aria-hidden="true" />
        </Button>
      </div>
    );
  };

  const emptyButtons: RecordingPaneId[] = [
    ...(available.captions ? (["captions"] as const) : []),
    "notes",
    ...(available.slides ? (["slides"] as const) : []),
  ];

  const controls = (variant: "floating" | "docked") => (
    <RecordingControls
      variant={variant}
      recordingState={recordingState}
      analyserNode={engine.analyserNode}
      elapsedSeconds={elapsedSeconds}
      isActive={isActive}
      saveLocked={saveLocked}
      onToggleRecording={engine.handleToggleRecording}
      onDiscard={() => {
        setDiscardOpen(true);
        props.onDiscardConfirmOpen?.();
      }}
      onAddBookmark={addBookmark}
      onFinish={finish}
      onOpenSettings={() => setSettingsOpen(true)}
      openPanels={openPanes}
      onTogglePanel={togglePane}
      showSlidesToggle={available.slides}
      showCaptionsToggle={available.captions}
      nudge={variant === "floating" ? nudge : undefined}
      compact={windowWidth <= 800}
      narrow={windowWidth < 640}
    />
  );

  return (
    <div className="flex h-full min-h-0 flex-col" data-recording-view="" data-docked={docked}>
      <header className="flex items-center gap-3 border-b border-border px-3 py-2">
        <Tooltip>
          <TooltipTrigger asChild>
            <Button type="button" variant="ghost" size="icon" aria-label={t("nav.home")} onClick={props.onNavigateHome}>
              <HomeIcon aria-hidden="true" />
            </Button>
          </TooltipTrigger>
          <TooltipContent>{t("nav.home")}</TooltipContent>
        </Tooltip>
        <div className="group relative flex min-w-0 flex-1 items-center">
          <Input
            value={title}
            onChange={(e) => changeTitle(e.target.value)}
            placeholder={t("recording.enterSessionTitle")}
            aria-label={t("upload.sessionTitleLabel")}
            className="max-w-md border-transparent bg-transparent font-heading text-lg font-semibold shadow-none hover:border-border focus-visible:border-border"
          />
          <span
            className="pointer-events-none ml-2 text-xs text-muted-foreground opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100"
            data-testid="title-count"
          >
            {`${String(title.length).padStart(2, "0")}/${MAX_TITLE_LENGTH}`}
          </span>
        </div>
        {docked ? controls("docked") : null}
      </header>
      <div
        className="relative min-h-0 flex-1"
        ref={(el) => {
          toolbar.containerRef.current = el;
        }}
      >
        <div className="absolute inset-0" ref={attachPanes}>
          {layout === null ? (
            <div className="flex h-full flex-col items-center justify-center gap-3 text-center" data-empty-layout="">
              <p className="font-heading text-lg font-semibold">{t("session.allPanelsClosed")}</p>
              <p className="text-sm text-muted-foreground">{t("session.selectPanelsToShow")}</p>
              <div className="flex gap-2">
                {emptyButtons.map((id) => {
                  const Icon = PANE_ICONS[id];
                  return (
                    <Button key={id} type="button" variant="outline" onClick={() => togglePane(id)}>
                      <Icon aria-hidden="true" />
                      {paneTitle(id)}
                    </Button>
                  );
                })}
              </div>
            </div>
          ) : (
            <PaneLayout
              value={layout}
              onChange={onTilingChange}
              minSharePercent={RECORDING_TILING_MIN_PERCENT}
              renderPane={renderPane}
              renderTitleBar={renderTitleBar}
              paneTitle={paneTitle}
              layoutId="recording"
            />
          )}
        </div>
        {!docked ? (
          <section
            aria-label={t("recording.controls")}
            ref={(el) => {
              toolbar.toolbarRef.current = el;
            }}
            onMouseDown={toolbar.handleToolbarDragStart}
            style={
              toolbar.toolbarPos
                ? { left: toolbar.toolbarPos.x, top: toolbar.toolbarPos.y }
                : { left: "50%", bottom: "15%", transform: "translateX(-50%)" }
            }
            className={cn(
              "absolute z-30 flex cursor-grab flex-col items-stretch gap-1 rounded-2xl border border-border bg-card px-3 py-2 shadow-lg select-none active:cursor-grabbing",
            )}
            data-floating-toolbar=""
          >
            {windowWidth > 450 ? (
              <div className="h-6" data-testid="meter-strip">
                <AudioLevelVisualiser analyserNode={engine.analyserNode} muted={recordingState === "paused"} />
              </div>
            ) : null}
            {controls("floating")}
          </section>
        ) : null}
      </div>
      <SaveRecordingDialog
        open={saveOpen}
        onOpenChange={(open) => {
          if (!saving) setSaveOpen(open);
        }}
        title={title}
        onTitleChange={changeTitle}
        elapsedSeconds={elapsedSeconds}
        saving={saving}
        progress={progress}
        onSave={() => void save()}
      />
      <DiscardRecordingDialog
        open={discardOpen}
        onOpenChange={setDiscardOpen}
        locked={saveLocked}
        onConfirm={() => {
          setDiscardOpen(false);
          engine.handleDiscard();
          props.onDiscard();
        }}
      />
      <RecordingSettingsDialog
        open={settingsOpen}
        onOpenChange={setSettingsOpen}
        devices={engine.devices}
        selectedDeviceId={engine.selectedDeviceId}
        onDeviceChange={engine.handleDeviceChange}
        deviceChangeDisabled={recordingState !== "idle"}
        toolbarDocked={dockedPreference}
        onToolbarDockedChange={(next) => {
          setDockedPreference(next);
          saveToolbarDocked(next);
          if (next) nudge.setNudgeMode(false);
        }}
      />
    </div>
  );
}
