// Dialogs the signed-in frame hosts until their own areas provide them.
import { useState } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { FormDialog } from "@shell/feedback/FormDialog";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { useFolderStore } from "@shell/sessions/folderStore";
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { Button } from "@shell/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { ZOOM_PRESETS, useZoomStore } from "@shell/zoom/zoomStore";
import type { Release } from "@shell/releaseNotes/releaseNotes";

const log = createLogger("CreateFolderDialog");

export interface SettingsDialogProps {
  open: boolean;
  onClose(): void;
  locked: boolean;
  releases?: readonly Release[];
  onReplayTour?(): void;
}

export function SettingsDialog({ open, onClose, locked, releases = [], onReplayTour }: SettingsDialogProps) {
  const { t } = useTranslation();
  const zoomLevel = useZoomStore((s) => s.zoomLevel);
  return (
    <Dialog
      open={open}
      // During the guided tour the dialog is not modal, so the tour's tooltip keeps the keyboard.
      modal={!locked}
      onOpenChange={(next) => {
        if (!next && !locked) onClose();
      }}
    >
      <DialogContent data-testid="settings-dialog">
        <DialogHeader>
          <DialogTitle>{t("settings.title")}</DialogTitle>
          <DialogDescription>The settings are not built yet.</DialogDescription>
        </DialogHeader>
        {isDesktop ? (
          <div className="flex flex-col gap-2">
            <Label id="settings-app-zoom-label">{t("settings.appZoom")}</Label>
            <p className="text-xs text-muted-foreground">{t("settings.appZoomDescription")}</p>
            <Select value={String(zoomLevel)} onValueChange={(v) => useZoomStore.getState().setZoomLevel(Number(v))}>
              <SelectTrigger aria-labelledby="settings-app-zoom-label" aria-label={t("settings.selectAppZoom")}>
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {ZOOM_PRESETS.map((level) => (
                  <SelectItem key={level} value={String(level)}>
                    {t("settings.appZoomPercent", { percent: level })}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        ) : null}
        {onReplayTour ? (
          <div className="flex flex-col gap-2">
            <p className="text-sm font-medium">{t("settings.onboardingTour")}</p>
            <p className="text-xs text-muted-foreground">{t("settings.onboardingTourDescription")}</p>
            <Button variant="outline" onClick={onReplayTour}>
              {t("settings.replayTour")}
            </Button>
          </div>
        ) : null}
        <p className="text-xs text-muted-foreground" data-testid="settings-version">
          v{releases[0]?.version ?? "0.0.0"}
        </p>
      </DialogContent>
    </Dialog>
  );
}

export function CreateFolderDialog({ open, onOpenChange, locked }: { open: boolean; onOpenChange(open: boolean): void; locked: boolean }) {
  const { t } = useTranslation();
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const title = name.trim();
  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) setName("");
        onOpenChange(next);
      }}
      title={t("folder.createTitle")}
      description={t("folder.createDescription")}
      submitLabel={t("common.create")}
      loadingLabel={t("common.creating")}
      loading={busy}
      submitDisabled={!title || locked}
      dismissalLocked={locked}
      onSubmit={(event) => {
        event.preventDefault();
        if (!title || locked) return;
        setBusy(true);
        useFolderStore
          .getState()
          .createFolder(title, false)
          .then(() => {
            toast.success(t("toast.folderCreated"));
            setName("");
            onOpenChange(false);
          })
          .catch((err: unknown) => {
            log.warn("Failed to create folder", err);
            toast.error(t("folder.createError"));
          })
          .finally(() => setBusy(false));
      }}
    >
      <Label htmlFor="new-folder-name">{t("folder.folderName")}</Label>
      <Input id="new-folder-name" value={name} placeholder={t("folder.folderPlaceholder")} onChange={(e) => setName(e.target.value)} />
    </FormDialog>
  );
}
