// The viewer's smaller parts: header, dialogs, the all-closed view and the
// PDF footer. Each reads its open flags from the viewer's page store.
import type { ComponentProps, ReactNode, RefObject } from "react";
import { ArrowLeftIcon, LayoutGridIcon, SettingsIcon } from "lucide-react";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { useTranslation } from "@shell/i18n";
import { DISPLAY_LANGUAGES } from "@shell/preferences/options";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { DEFAULT_VOICE_ID, type SessionDetailUpload } from "../../data/sessionDetail/sessionMedia";
import { previewVoiceSample } from "../../data/sessionDetail/voiceSamples";
import { SupplementaryDialog } from "../../media/supplementary/SupplementaryDialog";
import { ReadingVoiceDialog } from "../../media/voices/ReadingVoiceDialog";
import { SessionDetailsPopover } from "../details/SessionDetailsPopover";
import { PanelToggleList } from "../layout/PanelToggleList";
import type { SupplementActions } from "../data/useSessionData";
import { TitleEditor } from "./TitleEditor";
import { useViewerPage, useViewerPageStore } from "./viewerPageStore";

export function IconTip({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export interface ViewerHeaderProps {
  title: string;
  createdAt: string | null;
  updatedAt: string | null;
  duration: number | null;
  speakerCount: number | null;
  uploads: SessionDetailUpload[];
  readOnlyMode: boolean;
  hideSupplementary: boolean;
  supplements: SupplementActions;
  onBack(): void;
  onRenameTitle?: (title: string) => Promise<void>;
}

export function ViewerHeader(p: ViewerHeaderProps) {
  const { t } = useTranslation();
  const store = useViewerPageStore();
  return (
    <header className="flex items-center gap-2 px-3" data-tour="session-header">
      <IconTip label={t("common.back")}>
        <Button
          type="button"
          variant="ghost"
          className="size-9 min-h-0 min-w-0 p-0"
          aria-label={t("common.back")}
          onClick={p.onBack}
        >
          <ArrowLeftIcon className="size-4" aria-hidden="true" />
        </Button>
      </IconTip>
      <TitleEditor title={p.title} onRename={p.readOnlyMode ? undefined : p.onRenameTitle} />
      <SessionDetailsPopover
        createdAt={p.createdAt}
        updatedAt={p.updatedAt}
        duration={p.duration}
        speakerCount={p.speakerCount}
        uploads={p.uploads}
        onOpenSupplementaryDialog={() => store.getState().set({ supplementaryOpen: true })}
        onDeleteSupplementary={p.supplements.onDelete}
        onDownloadSupplementary={p.supplements.onDownload}
        hideSupplementaryActions={p.hideSupplementary}
      />
      {p.readOnlyMode && (
        <span
          role="status"
          aria-describedby="session-read-only-description"
          className="rounded-full bg-muted px-2.5 py-0.5 text-xs font-medium"
        >
          {t("session.readOnlyBadge")}
          <span id="session-read-only-description" className="sr-only">
            {t("session.readOnlyDescription")}
          </span>
        </span>
      )}
    </header>
  );
}

export interface ReadingVoiceChoice {
  voices: readonly ComponentProps<typeof ReadingVoiceDialog>["voices"][number][];
  selectedVoiceId: string | null;
  confirm(voiceId: string): void;
  returnFocusRef: RefObject<HTMLButtonElement | null>;
}

export function ViewerReadingVoiceDialog({ choice }: { choice: ReadingVoiceChoice }) {
  const { i18n } = useTranslation();
  const store = useViewerPageStore();
  const open = useViewerPage((s) => s.voiceDialogOpen);
  return (
    <ReadingVoiceDialog
      open={open}
      onClose={() => store.getState().set({ voiceDialogOpen: false })}
      voices={choice.voices.map((v) => ({
        voiceId: v.voiceId,
        name: v.name,
        description: v.description,
        accents: v.accents,
      }))}
      defaultVoiceId={DEFAULT_VOICE_ID}
      selectedVoiceId={choice.selectedVoiceId}
      displayLanguageName={DISPLAY_LANGUAGES.find((l) => l.code === i18n.language)?.label ?? i18n.language}
      onConfirm={(voiceId) => {
        store.getState().set({ voiceDialogOpen: false });
        choice.confirm(voiceId);
      }}
      onPreviewVoice={(voiceId) => previewVoiceSample(voiceId)}
      returnFocusRef={choice.returnFocusRef}
    />
  );
}

export type ViewerSupplementaryDialogProps = Omit<ComponentProps<typeof SupplementaryDialog>, "open" | "onOpenChange">;

export function ViewerSupplementaryDialog(p: ViewerSupplementaryDialogProps) {
  const store = useViewerPageStore();
  const open = useViewerPage((s) => s.supplementaryOpen);
  return (
    <SupplementaryDialog
      open={open}
      onOpenChange={(next) => store.getState().set({ supplementaryOpen: next })}
      {...p}
    />
  );
}

/** Asks before a tile move ends a notes editor whose edits the server has not got. */
export function UnsyncedCloseConfirm() {
  const { t } = useTranslation();
  const store = useViewerPageStore();
  const pending = useViewerPage((s) => s.unsyncedAction);
  return (
    <ConfirmDialog
      open={pending !== null}
      onOpenChange={(open) => !open && store.getState().set({ unsyncedAction: null })}
      title={t("editor.unsyncedNotesTitle")}
      description={t("editor.unsyncedNotesDescription")}
      cancelLabel={t("editor.unsyncedNotesStay")}
      confirmLabel={t("editor.unsyncedNotesLeave")}
      confirmVariant="destructive"
      onConfirm={() => {
        pending?.run();
        store.getState().set({ unsyncedAction: null });
      }}
    />
  );
}

export function PopoutAnnouncement() {
  const announcement = useViewerPage((s) => s.announcement);
  return (
    <div role="status" aria-live="polite" className="sr-only" data-popout-announcement="">
      {announcement}
    </div>
  );
}

export interface PanelChoice {
  availablePanels: { id: string; label: string }[];
  activePanelIds: readonly string[];
  hasSavedLayout: boolean;
  onTogglePanel(id: string): void;
  onLoadSaved(): void;
  onSaveLayout(): void;
}

export function AllPanelsClosed({
  panels,
  onShowDefault,
  onShow,
}: {
  panels: PanelChoice;
  onShowDefault(): void;
  onShow(id: string): void;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center" data-all-closed="">
      <LayoutGridIcon className="size-8 text-muted-foreground" aria-hidden="true" />
      <p className="font-semibold">{t("session.allPanelsClosed")}</p>
      <p className="text-sm text-muted-foreground">{t("session.selectPanelsToShow")}</p>
      <div className="flex flex-wrap justify-center gap-2">
        <Button type="button" size="sm" onClick={onShowDefault}>
          {t("session.showDefaultPanels")}
        </Button>
        {panels.hasSavedLayout && (
          <Button type="button" size="sm" variant="outline" onClick={panels.onLoadSaved}>
            {t("session.savedLayout")}
          </Button>
        )}
        {panels.availablePanels.map((p) => (
          <Button key={p.id} type="button" size="sm" variant="ghost" onClick={() => onShow(p.id)}>
            {p.label}
          </Button>
        ))}
      </div>
    </div>
  );
}

export function PdfFooter({ title, panels }: { title: string; panels: PanelChoice }) {
  const { t } = useTranslation();
  return (
    <footer
      className="mx-2 flex items-center gap-2 rounded-2xl border border-border bg-card px-3 py-2"
      data-pdf-footer=""
    >
      <span className="min-w-0 flex-1 truncate text-sm font-medium">{title}</span>
      <Popover>
        <IconTip label={t("nav.settings")}>
          <PopoverTrigger>
            <Button type="button" variant="ghost" className="size-9 min-h-0 min-w-0 p-0" aria-label={t("nav.settings")}>
              <SettingsIcon className="size-4" aria-hidden="true" />
            </Button>
          </PopoverTrigger>
        </IconTip>
        <PopoverContent side="top" align="end" className="w-64">
          <h3 className="mb-1 text-xs font-semibold text-muted-foreground uppercase">{t("session.panels")}</h3>
          <PanelToggleList
            activePanelIds={panels.activePanelIds}
            availablePanels={panels.availablePanels}
            hasSavedLayout={panels.hasSavedLayout}
            onTogglePanel={panels.onTogglePanel}
            onLoadSaved={panels.onLoadSaved}
          />
          <Button type="button" size="sm" className="mt-3 w-full" onClick={panels.onSaveLayout}>
            {t("session.saveLayout")}
          </Button>
        </PopoverContent>
      </Popover>
    </footer>
  );
}
